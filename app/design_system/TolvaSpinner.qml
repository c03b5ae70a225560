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

    Canvas {
        id: arc
        anchors.centerIn: parent
        width: root.size
        height: root.size
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = root.strokeWidth
            ctx.lineCap = "round"
            ctx.strokeStyle = root.color
            ctx.beginPath()
            const r = (Math.min(width, height) - root.strokeWidth) / 2
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, Math.PI, false)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: root.running
        }
    }
    onColorChanged: arc.requestPaint()
}
