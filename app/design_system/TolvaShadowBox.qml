import QtQuick

// A filled rounded box with one soft shadow, painted without shader effects so that it also
// draws with the software renderer. The shadow may spill outside the box; nothing is clipped.
Item {
    id: root
    property color color: "white"
    property color shadowColor: "#14000000"
    property real shadowBlur: 0
    property real shadowOffsetX: 0
    property real shadowOffsetY: 0
    property real radius: 0
    // Per-corner radii; negative means `radius`.
    property real topLeftRadius: -1
    property real topRightRadius: -1
    property real bottomLeftRadius: -1
    property real bottomRightRadius: -1
    property color borderColor: "transparent"
    property real borderWidth: 0

    readonly property real _spill: shadowBlur + Math.max(Math.abs(shadowOffsetX), Math.abs(shadowOffsetY))

    Canvas {
        id: canvas
        x: -root._spill
        y: -root._spill
        width: root.width + 2 * root._spill
        height: root.height + 2 * root._spill
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const s = root._spill
            const w = root.width, h = root.height
            const r = (v) => Math.min(v < 0 ? root.radius : v, w / 2, h / 2)
            const tl = r(root.topLeftRadius), tr = r(root.topRightRadius)
            const bl = r(root.bottomLeftRadius), br = r(root.bottomRightRadius)
            ctx.beginPath()
            ctx.moveTo(s + tl, s)
            ctx.lineTo(s + w - tr, s)
            ctx.arcTo(s + w, s, s + w, s + tr, tr)
            ctx.lineTo(s + w, s + h - br)
            ctx.arcTo(s + w, s + h, s + w - br, s + h, br)
            ctx.lineTo(s + bl, s + h)
            ctx.arcTo(s, s + h, s, s + h - bl, bl)
            ctx.lineTo(s, s + tl)
            ctx.arcTo(s, s, s + tl, s, tl)
            ctx.closePath()
            if (root.shadowBlur > 0 || root.shadowOffsetX !== 0 || root.shadowOffsetY !== 0) {
                ctx.shadowColor = root.shadowColor
                ctx.shadowBlur = root.shadowBlur
                ctx.shadowOffsetX = root.shadowOffsetX
                ctx.shadowOffsetY = root.shadowOffsetY
            }
            ctx.fillStyle = root.color
            ctx.fill()
            if (root.borderWidth > 0) {
                ctx.shadowColor = "transparent"
                ctx.lineWidth = root.borderWidth
                ctx.strokeStyle = root.borderColor
                ctx.stroke()
            }
        }
    }
    onWidthChanged: canvas.requestPaint()
    onHeightChanged: canvas.requestPaint()
    onColorChanged: canvas.requestPaint()
    onShadowColorChanged: canvas.requestPaint()
    onBorderColorChanged: canvas.requestPaint()
}
