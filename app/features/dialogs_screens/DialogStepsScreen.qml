import QtQuick
import Tolva.Screens

// The path of one dialogue ("/dialogs/:id/steps/:mode"): the coach's words for the current
// step, the four steps (any of them plays again when tapped) and the button that continues.
Item {
    id: root
    objectName: "dialogStepsScreen"
    property var page: ({})
    property string pageKey
    property alias model: stepsModel

    readonly property TolvaThemeData theme: TolvaTheme.current

    DialogStepsModel { id: stepsModel }
    NavigationIntent { id: navigation }
    Component.onCompleted: stepsModel.open(root.page && root.page.args ? root.page.args : ({}))

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: Messages.texts.dialogStepsTitle
        showBack: true
        onBack: navigation.back()
    }

    StepList {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        steps: stepsModel
        coachName: "dialogStepsCoach"
        rowsName: "dialogStepRows"
        rowName: "dialogStep_"
        buttonName: "dialogContinueButton"
        buttonLabel: stepsModel.buttonLabel
        wideButton: true
    }
}
