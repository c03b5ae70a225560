import QtQuick
import Tolva.Core

// A round icon that acts as a button (a sheet's close cross, a small sound button): reached
// with Tab, pressed with Space or Enter, read by screen readers as a button named `label`.
TolvaTappable {
    id: root
    property url icon
    property string label
    property real iconSize: 24
    property color iconColor: TolvaTheme.current.onSurfaceVariant
    // The disc behind the icon; shown darker while pressed.
    property color fill: "transparent"
    property color pressedFill: TolvaTheme.current.surfaceContainerHighest
    property real discSize: Math.min(width, height)

    implicitWidth: 48
    implicitHeight: 48
    opacity: enabled ? 1 : 0.38

    onActivated: TolvaHaptics.select()
    Accessible.name: label
    enterActivates: true
    // The ring goes round the disc, which may be smaller than the item.
    ownRing: false

    Rectangle {
        anchors.centerIn: parent
        width: root.discSize
        height: root.discSize
        radius: width / 2
        color: root.pressed ? root.pressedFill : root.fill
    }
    // Made the first time the button has the focus, as the item's own ring would be.
    property Item discRing: null
    onActiveFocusChanged: {
        if (activeFocus && !discRing)
            discRing = discRingComponent.createObject(root, {discSize: Qt.binding(() => root.discSize)})
    }
    Component {
        id: discRingComponent
        TolvaFocusRing {
            id: made
            property real discSize
            anchors.fill: undefined
            anchors.centerIn: parent
            width: made.discSize + 2 * (made.gap + made.border.width)
            height: width
            radius: width / 2
        }
    }
    TolvaIcon {
        anchors.centerIn: parent
        asset: root.icon
        size: root.iconSize
        color: root.iconColor
    }
}
