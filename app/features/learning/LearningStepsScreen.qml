import QtQuick
import Tolva
import Tolva.Models

// The learning path ("/stack/steps"): the card choice, then one row per step, the coach's words
// for the current step and the next button.
Item {
    id: root
    objectName: "learningStepsScreen"
    property var page: ({})
    property string pageKey
    property alias model: stepsModel

    readonly property var theme: TolvaTheme.current

    LearningStepsModel {
        id: stepsModel
        tutorialHost: root
        tutorialTarget: rows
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

    Flickable {
        id: scroller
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
                objectName: "stepsCoach"
                width: parent.width
                message: stepsModel.coachMessage
                avatarAsset: stepsModel.coachAvatar
            }
            Column {
                id: rows
                objectName: "stepRows"
                width: parent.width
                Repeater {
                    model: stepsModel.rows
                    delegate: Item {
                        id: stepItem
                        required property int index
                        required property string stepState
                        required property string label
                        required property string icon
                        required property bool first
                        required property bool last
                        width: rows.width
                        height: row.implicitHeight
                        StepRow {
                            id: row
                            objectName: "stepRow_" + stepItem.index
                            width: parent.width
                            height: implicitHeight
                            stepState: stepItem.stepState
                            label: stepItem.label
                            icon: stepItem.icon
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
            objectName: "nextButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: 16
            width: Math.max(implicitWidth, 160)
            variant: TolvaButtonVariant.Brand
            label: Messages.texts.next
            action: function() {
                TolvaHaptics.select()
                stepsModel.next()
            }
        }
    }
}
