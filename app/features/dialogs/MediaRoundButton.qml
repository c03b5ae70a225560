import QtQuick
import Tolva.Screens

// A round control of the players: outlined, or filled while `highlighted`; dimmed when disabled.
Rectangle {
    id: root
    property url icon
    property string tooltip
    property bool highlighted: false
    property real size: 56
    signal activated()

    readonly property TolvaThemeData theme: TolvaTheme.current
    width: size
    height: size
    radius: size / 2
    opacity: enabled ? 1 : 0.38
    color: highlighted ? root.theme.primary : tap.pressed ? TolvaTheme.current.selectedFill : root.theme.surface
    border.color: root.theme.primary
    border.width: 2
    function activate() {
        TolvaHaptics.select()
        root.activated()
    }
    activeFocusOnTab: visible
    // Read by the screen readers' interface (ItemStateAccessible): dimmed reads as disabled.
    readonly property bool drawnDisabled: !enabled
    Accessible.onPressAction: if (root.enabled) activate()
    Keys.onSpacePressed: activate()
    Keys.onReturnPressed: activate()
    TolvaFocusRing { radius: width / 2 + 4 }
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Behavior on color { ColorAnimation { duration: 150 } }

    TolvaIcon {
        anchors.centerIn: parent
        asset: root.icon
        size: root.size * 0.46
        color: root.highlighted ? root.theme.onPrimary : root.theme.accentInk
    }
    TapHandler {
        id: tap
        enabled: root.enabled
        onTapped: root.activate()
    }
}
