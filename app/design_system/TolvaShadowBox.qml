import QtQuick
import Tolva.Core

// A filled rounded box with one soft shadow, painted without shader effects so that it also
// draws with the software renderer. The shadow may spill outside the box; nothing is clipped.
Item {
    id: root
    property color color: TolvaTheme.current.surface
    property color shadowColor: TolvaTheme.current.cardShadow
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

    // The blur is drawn once per look and shared (ShadowBoxPainter): no painting per frame,
    // and a size change only stretches the shared patch.
    ShadowBoxPainter {
        x: -root._spill
        y: -root._spill
        width: root.width + 2 * root._spill
        height: root.height + 2 * root._spill
        spill: root._spill
        color: root.color
        shadowColor: root.shadowColor
        shadowBlur: root.shadowBlur
        shadowOffsetX: root.shadowOffsetX
        shadowOffsetY: root.shadowOffsetY
        topLeftRadius: root.topLeftRadius < 0 ? root.radius : root.topLeftRadius
        topRightRadius: root.topRightRadius < 0 ? root.radius : root.topRightRadius
        bottomLeftRadius: root.bottomLeftRadius < 0 ? root.radius : root.bottomLeftRadius
        bottomRightRadius: root.bottomRightRadius < 0 ? root.radius : root.bottomRightRadius
        borderColor: root.borderColor
        borderWidth: root.borderWidth
    }
}
