import QtQuick
import Tolva
import Tolva.Models

// The path of one dialogue ("/dialogs/:id/steps/:mode"): the coach's words for the current
// step, the four steps (any of them plays again when tapped) and the button that continues.
Item {
    id: root
    objectName: "dialogStepsScreen"
    property var page: ({})
    property string pageKey
    property alias model: stepsModel

    readonly property var theme: TolvaTheme.current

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

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: nextArea.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 640)
        clip: true
        contentHeight: column.implicitHeight + 28
        Column {
            id: column
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 16
            TolvaCoach {
                objectName: "dialogStepsCoach"
                width: parent.width
                message: stepsModel.coachMessage
                avatarAsset: stepsModel.coachAvatar
            }
            Column {
                id: rows
                objectName: "dialogStepRows"
                width: parent.width
                Repeater {
                    model: stepsModel.rows
                    delegate: Item {
                        id: stepItem
                        required property int index
                        required property string stepState
                        required property string label
                        required property bool first
                        required property bool last
                        width: rows.width
                        height: row.implicitHeight
                        StepRow {
                            id: row
                            objectName: "dialogStep_" + stepItem.index
                            width: parent.width
                            height: implicitHeight
                            stepState: stepItem.stepState
                            label: stepItem.label
                            first: stepItem.first
                            last: stepItem.last
                            onActivated: stepsModel.activateRow(stepItem.index)
                        }
                    }
                }
            }
        }
    }

    Item {
        id: nextArea
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 640)
        height: nextButton.height + 32
        TolvaButton {
            id: nextButton
            objectName: "dialogContinueButton"
            x: 16
            y: 16
            width: parent.width - 32
            variant: TolvaButtonVariant.Brand
            label: stepsModel.buttonLabel
            action: function() {
                TolvaHaptics.select()
                stepsModel.next()
            }
        }
    }
}
