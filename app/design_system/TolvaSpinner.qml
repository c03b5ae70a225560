import QtQuick
import Tolva.Core

// Indeterminate circular progress in the theme's primary colour (or `color`), stroke 3.
Item {
    id: root
    property real size: 40
    property color color: TolvaTheme.current.primary
    property real strokeWidth: 3
    property bool running: visible

    implicitWidth: size
    implicitHeight: size

    ArcPainter {
        id: arc
        anchors.centerIn: parent
        width: root.size
        height: root.size
        color: root.color
        strokeWidth: root.strokeWidth
        startAngle: -90
        spanAngle: 270
        roundCap: true
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: root.running
        }
    }
}
