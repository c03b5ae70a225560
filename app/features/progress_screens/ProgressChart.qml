pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The chart of known and mature cards over time: a grid, the two area lines (mature drawn
// first) with their dots and fading fill, the axis labels, and the tooltip of a touched moment.
Item {
    id: root
    property StatGraphScreenModel model
    property color knownColor: TolvaTheme.current.accentText
    property color matureColor: TolvaTheme.current.chartSecondary
    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property real leftReserved: 40
    readonly property real bottomReserved: 28
    readonly property rect plot: Qt.rect(leftReserved, 8, Math.max(1, width - leftReserved - 12), Math.max(1, height - bottomReserved - 8))
    // 0 to 1 over 150 ms after each change of the data.
    property real phase: 1

    function px(x) {
        const span = model.maxX - model.minX
        return plot.x + (span > 0 ? (x - model.minX) / span : 0.5) * plot.width
    }
    function py(y) { return plot.y + plot.height - (model.maxY > 0 ? y / model.maxY : 0) * plot.height * phase }
    function dataX(pixel) {
        const span = model.maxX - model.minX
        return model.minX + (pixel - plot.x) / plot.width * span
    }

    Connections {
        target: root.model
        function onChanged() { grow.restart() }
    }
    NumberAnimation { id: grow; target: root; property: "phase"; from: 0; to: 1; duration: 150 }
    onPhaseChanged: canvas.requestPaint()
    onWidthChanged: canvas.requestPaint()
    onHeightChanged: canvas.requestPaint()

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!root.model)
                return
            const p = root.plot
            ctx.lineWidth = 1
            ctx.strokeStyle = root.theme.divider
            for (let y = 0; y <= root.model.maxY + 1e-9; y += root.model.yStep) {
                const yy = Math.round(root.py(y)) + 0.5
                ctx.beginPath(); ctx.moveTo(p.x, yy); ctx.lineTo(p.x + p.width, yy); ctx.stroke()
            }
            if (root.model.maxX > root.model.minX) {
                for (let x = root.model.minX; x <= root.model.maxX + 1; x += root.model.xStep) {
                    const xx = Math.round(root.px(x)) + 0.5
                    ctx.beginPath(); ctx.moveTo(xx, p.y); ctx.lineTo(xx, p.y + p.height); ctx.stroke()
                }
            }
            drawLine(ctx, root.model.maturePoints, root.matureColor)
            drawLine(ctx, root.model.knownPoints, root.knownColor)
        }
        function drawLine(ctx, points, colour) {
            if (points.length === 0)
                return
            const p = root.plot
            const gradient = ctx.createLinearGradient(0, p.y, 0, p.y + p.height)
            gradient.addColorStop(0, Qt.alpha(colour, 0.35))
            gradient.addColorStop(1, Qt.alpha(colour, 0.02))
            ctx.beginPath()
            ctx.moveTo(root.px(points[0].x), p.y + p.height)
            for (let i = 0; i < points.length; ++i)
                ctx.lineTo(root.px(points[i].x), root.py(points[i].y))
            ctx.lineTo(root.px(points[points.length - 1].x), p.y + p.height)
            ctx.closePath()
            ctx.fillStyle = gradient
            ctx.fill()
            ctx.beginPath()
            for (let i = 0; i < points.length; ++i) {
                const x = root.px(points[i].x), y = root.py(points[i].y)
                if (i === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y)
            }
            ctx.lineWidth = 3
            ctx.lineJoin = "round"
            ctx.strokeStyle = colour
            ctx.stroke()
            ctx.fillStyle = colour
            for (let i = 0; i < points.length; ++i) {
                ctx.beginPath()
                ctx.arc(root.px(points[i].x), root.py(points[i].y), 2.5, 0, 2 * Math.PI)
                ctx.fill()
            }
        }
    }

    Repeater {
        model: root.model ? root.model.yLabels : []
        delegate: TolvaText {
            required property var modelData
            x: 0
            width: root.leftReserved - 6
            y: root.py(modelData.value) - height / 2
            horizontalAlignment: Text.AlignRight
            textStyle: root.theme.labelSmall
            color: root.theme.onSurfaceVariant
            wrapMode: Text.NoWrap
            text: modelData.text
        }
    }
    // A narrow chart labels every other moment; the outer labels stay inside the chart.
    readonly property int xLabelStride: plot.width < 480 ? 2 : 1
    Repeater {
        model: root.model ? root.model.xLabels : []
        delegate: TolvaText {
            required property var modelData
            required property int index
            readonly property real centre: root.px(modelData.value)
            readonly property int count: root.model ? root.model.xLabels.length : 0
            visible: index % root.xLabelStride === 0
            x: index === 0 ? Math.max(0, centre - 4) : index === count - 1 ? Math.min(root.width - width, centre - width + 4)
                                                                          : centre - width / 2
            y: root.plot.y + root.plot.height + 8
            textStyle: root.theme.labelSmall
            color: root.theme.onSurfaceVariant
            wrapMode: Text.NoWrap
            text: modelData.text
        }
    }

    // The touched moment: a guide line and the tooltip.
    property real touchedX: -1
    Rectangle {
        visible: root.touchedX >= 0
        x: root.touchedX
        y: root.plot.y
        width: 1
        height: root.plot.height
        color: root.theme.outline
    }
    Rectangle {
        id: tooltip
        objectName: "chartTooltip"
        visible: root.touchedX >= 0 && tooltipText.text !== ""
        width: tooltipText.implicitWidth + 20
        height: tooltipText.implicitHeight + 14
        x: Math.max(0, Math.min(root.width - width, root.touchedX - width / 2))
        y: root.plot.y
        radius: 8
        color: Qt.alpha(root.theme.surfaceContainerHighest, 0.9)
        TolvaText {
            id: tooltipText
            x: 10
            y: 7
            textStyle: root.theme.labelMedium
            color: root.theme.onSurface
            wrapMode: Text.NoWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
    function touch(pixelX) {
        if (!root.model)
            return
        const clamped = Math.max(plot.x, Math.min(plot.x + plot.width, pixelX))
        tooltipText.text = root.model.tooltipAt(dataX(clamped))
        root.touchedX = clamped
    }

    // The keyboard's moment: Left and Right move it from point to point of the known line,
    // Home and End to the first and last; it shows while the chart has the focus.
    property int keyIndex: -1
    function select(index) {
        const points = root.model ? root.model.knownPoints : []
        if (points.length === 0)
            return
        root.keyIndex = Math.max(0, Math.min(points.length - 1, index))
        root.touch(root.px(points[root.keyIndex].x))
    }
    activeFocusOnTab: visible
    onActiveFocusChanged: {
        if (activeFocus) {
            select(keyIndex >= 0 ? keyIndex : (root.model ? root.model.knownPoints.length - 1 : 0))
        } else {
            root.keyIndex = -1
            root.touchedX = -1
        }
    }
    Keys.onLeftPressed: select(keyIndex - 1)
    Keys.onRightPressed: select(keyIndex + 1)
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Home)
            select(0)
        else if (event.key === Qt.Key_End)
            select(root.model ? root.model.knownPoints.length - 1 : 0)
        else
            return
        event.accepted = true
    }
    Accessible.role: Accessible.Chart
    Accessible.name: root.touchedX >= 0 && tooltipText.text !== "" ? tooltipText.text : Messages.texts.statGraphProgressTitle
    TolvaFocusRing { radius: 12 }

    DragHandler {
        target: null
        onCentroidChanged: if (active) root.touch(centroid.position.x)
        onActiveChanged: if (!active) root.touchedX = -1
    }
    TapHandler {
        onPressedChanged: pressed ? root.touch(point.position.x) : (root.touchedX = -1)
    }
}
