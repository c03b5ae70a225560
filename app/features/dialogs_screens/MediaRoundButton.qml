import QtQuick
import Tolva.Screens

// A round control of the players: outlined, or filled while `highlighted`; dimmed when disabled.
TolvaTappable {
    id: root
    property url icon
    property string tooltip
    property bool highlighted: false
    property real size: 56

    readonly property TolvaThemeData theme: TolvaTheme.current
    width: size
    height: size
    opacity: enabled ? 1 : 0.38
    onActivated: TolvaHaptics.select()
    // Read by the screen readers' interface (ItemStateAccessible): dimmed reads as disabled.
    readonly property bool drawnDisabled: !enabled
    ringRadius: width / 2 + 4
    Accessible.name: tooltip

    Rectangle {
        anchors.fill: parent
        radius: root.size / 2
        color: root.highlighted ? root.theme.primary : root.pressed ? TolvaTheme.current.selectedFill : root.theme.surface
        border.color: root.theme.primary
        border.width: 2
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    TolvaIcon {
        anchors.centerIn: parent
        asset: root.icon
        size: root.size * 0.46
        color: root.highlighted ? root.theme.onPrimary : root.theme.accentInk
    }
}
