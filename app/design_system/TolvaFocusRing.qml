import QtQuick
import Tolva.Models

// The ring drawn around a control while it has the keyboard's focus. Put it inside the control;
// `radius` follows the control's shape.
Rectangle {
    id: ring
    objectName: "focusRing"
    property Item target: parent
    property real gap: 2
    anchors.fill: parent
    anchors.margins: -gap - border.width
    radius: 8
    color: "transparent"
    border.width: 2
    border.color: TolvaTheme.current.focusRing
    // A control of Qt Quick Controls also takes the focus when clicked: ring it only when the
    // keyboard brought the focus (`visualFocus`).
    visible: !!target && (target.visualFocus !== undefined ? target.visualFocus : target.activeFocus)
    z: 1000
}
