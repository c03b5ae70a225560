import QtQuick
import Tolva.Screens

// The learning path ("/stack/steps"): the card choice, then one row per step, the coach's words
// for the current step and the next button.
Item {
    id: root
    objectName: "learningStepsScreen"
    property var page: ({})
    property string pageKey
    property alias model: stepsModel

    readonly property TolvaThemeData theme: TolvaTheme.current

    LearningStepsModel {
        id: stepsModel
        tutorialHost: root
        tutorialTarget: stepList.rows
    }
    NavigationIntent { id: navigation }
    Component.onCompleted: stepsModel.open(root.page && root.page.args ? root.page.args.resume === true : false, root.pageKey)

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: Messages.texts.learningStepTitle
        showBack: true
        onBack: navigation.back()
    }

    StepList {
        id: stepList
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        steps: stepsModel
        coachName: "stepsCoach"
        rowsName: "stepRows"
        rowName: "stepRow_"
        buttonName: "nextButton"
        buttonLabel: Messages.texts.next
    }
}
