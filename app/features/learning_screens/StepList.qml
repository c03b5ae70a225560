pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The body of a path of steps (the learning path, a dialogue's steps): the coach's words for the
// current step, one row per step (a tap plays it) and the button that continues. `steps` gives
// coachMessage, coachAvatar, rows, activateRow(index) and next().
Item {
    id: root
    // A LearningStepsModel or a dialogue's DialogStepsModel.
    property var steps: null
    property string coachName
    property string rowsName
    // The rows' names: this prefix and their index.
    property string rowName
    property string buttonName
    property string buttonLabel
    // The button across the width, else at the end.
    property bool wideButton: false
    // The column of rows (the tutorial points at it).
    readonly property alias rows: rows

    Flickable {
        anchors.top: parent.top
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
                objectName: root.coachName
                width: parent.width
                message: root.steps ? root.steps.coachMessage : ""
                avatarAsset: root.steps ? root.steps.coachAvatar : ""
            }
            Column {
                id: rows
                objectName: root.rowsName
                width: parent.width
                Repeater {
                    model: root.steps ? root.steps.rows : null
                    delegate: Item {
                        id: stepItem
                        required property int index
                        required property var model
                        width: rows.width
                        height: row.implicitHeight
                        StepRow {
                            id: row
                            objectName: root.rowName + stepItem.index
                            width: parent.width
                            height: implicitHeight
                            stepState: stepItem.model.stepState
                            label: stepItem.model.label
                            // Only the learning path's steps have icons.
                            icon: stepItem.model.icon || ""
                            first: stepItem.model.first
                            last: stepItem.model.last
                            onActivated: root.steps.activateRow(stepItem.index)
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
            objectName: root.buttonName
            x: root.wideButton ? 16 : parent.width - 16 - width
            y: 16
            width: root.wideButton ? parent.width - 32 : Math.max(implicitWidth, 160)
            variant: TolvaButtonVariant.Brand
            label: root.buttonLabel
            action: function() {
                TolvaHaptics.select()
                root.steps.next()
            }
        }
    }
}
