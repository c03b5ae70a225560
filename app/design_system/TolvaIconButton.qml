import QtQuick
import Tolva.Core

// A round icon that acts as a button (a sheet's close cross, a small sound button): reached
// with Tab, pressed with Space or Enter, read by screen readers as a button named `label`.
Item {
    id: root
    property url icon
    property string label
    property real iconSize: 24
    property color iconColor: TolvaTheme.current.onSurfaceVariant
    // The disc behind the icon; shown darker while pressed.
    property color fill: "transparent"
    property color pressedFill: TolvaTheme.current.surfaceContainerHighest
    property real discSize: Math.min(width, height)
    readonly property alias pressed: tap.pressed
    signal activated()

    implicitWidth: 48
    implicitHeight: 48
    opacity: enabled ? 1 : 0.38

    function activate() {
        TolvaHaptics.select()
        root.activated()
    }
    activeFocusOnTab: visible && enabled
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: activate()
    Keys.onSpacePressed: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    Rectangle {
        anchors.centerIn: parent
        width: root.discSize
        height: root.discSize
        radius: width / 2
        color: tap.pressed ? root.pressedFill : root.fill
    }
    TolvaFocusRing {
        anchors.fill: undefined
        anchors.centerIn: parent
        width: root.discSize + 2 * (gap + border.width)
        height: width
        radius: width / 2
    }
    TolvaIcon {
        anchors.centerIn: parent
        asset: root.icon
        size: root.iconSize
        color: root.iconColor
    }
    TapHandler {
        id: tap
        enabled: root.enabled
        onTapped: root.activate()
    }
}
