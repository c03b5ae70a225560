import QtQuick
import Tolva.Screens

// One row of the learning path: the connector (line and dot) and the step's card.
TolvaTappable {
    id: root
    onActivated: TolvaHaptics.select()
    // The step and where the learner is with it.
    Accessible.name: Messages.language, Messages.text(root.stepState === "done" ? "stepDoneName"
                                                      : root.stepState === "current" ? "stepCurrentName" : "stepTodoName", [root.label])
    ringRadius: 12
    property string stepState: "todo" // done, current or todo
    property string label
    property url icon
    property bool first: false
    property bool last: false

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool reached: stepState === "done" || stepState === "current"
    readonly property color lineColor: reached ? theme.primary : theme.strokeMuted
    readonly property bool hasIcon: String(icon) !== ""
    implicitHeight: card.height + 12

    // The connector, 14 wide.
    Item {
        width: 14
        height: parent.height
        Rectangle {
            x: 6
            width: 2
            height: parent.height / 2
            color: root.first ? "transparent" : root.lineColor
        }
        Rectangle {
            x: 6
            y: parent.height / 2
            width: 2
            height: parent.height / 2
            color: root.last ? "transparent" : root.lineColor
        }
        Rectangle {
            y: (parent.height - 14) / 2
            width: 14
            height: 14
            radius: 7
            color: root.lineColor
        }
    }

    Rectangle {
        id: card
        x: 30
        y: 6
        width: parent.width - x
        height: Math.max(56, content.implicitHeight + 32)
        radius: 8
        color: root.stepState === "current" ? root.theme.primary : root.theme.surface
        border.width: root.stepState === "current" ? 0 : 1
        border.color: root.theme.outlineVariant
        Row {
            id: content
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32
            spacing: 10
            TolvaIcon {
                visible: root.hasIcon
                anchors.verticalCenter: parent.verticalCenter
                asset: root.icon
                size: 22
                color: root.stepState === "current" ? root.theme.onPrimary : root.theme.accentText
            }
            TolvaText {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (root.hasIcon ? 32 : 0) - (root.stepState === "done" ? 30 : 0)
                textStyle: root.theme.titleMedium
                font.weight: root.stepState === "todo" && !root.hasIcon ? 400 : 700
                color: root.stepState === "current" ? root.theme.onPrimary : root.theme.onSurfaceVariant
                text: root.label
            }
            TolvaIcon {
                visible: root.stepState === "done"
                anchors.verticalCenter: parent.verticalCenter
                asset: "qrc:/assets/icons/check.svg"
                size: 20
                color: root.stepState === "current" ? root.theme.onPrimary : root.theme.accentText
            }
        }
    }
}
