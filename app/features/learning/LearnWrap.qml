import QtQuick

// Lays its visible children out in rows like a wrap: each row centred (or at the end). Flow cannot centre its rows.
Item {
    id: root
    property real spacing: 8
    property real runSpacing: 8
    // Qt.AlignHCenter, Qt.AlignRight (end in left-to-right text) or Qt.AlignLeft.
    property int alignment: Qt.AlignHCenter
    // Items at the bottom of their row (answer line), else centred across.
    property bool alignBottom: true

    implicitHeight: _height
    property real _height: 0

    function relayout() {
        const items = []
        for (let i = 0; i < children.length; ++i)
            if (children[i].visible && children[i].width > 0)
                items.push(children[i])
        const rows = []
        let row = [], rowWidth = 0
        for (const item of items) {
            const w = item.width
            if (row.length > 0 && rowWidth + spacing + w > width) {
                rows.push({ items: row, width: rowWidth })
                row = []
                rowWidth = 0
            }
            rowWidth += (row.length > 0 ? spacing : 0) + w
            row.push(item)
        }
        if (row.length > 0)
            rows.push({ items: row, width: rowWidth })
        const rtl = Qt.application.layoutDirection === Qt.RightToLeft
        let y = 0
        for (const r of rows) {
            let h = 0
            for (const item of r.items)
                h = Math.max(h, item.height)
            const free = Math.max(0, width - r.width)
            let x = alignment === Qt.AlignHCenter ? free / 2
                  : (alignment === Qt.AlignRight) !== rtl ? free : 0
            const ordered = rtl ? r.items.slice().reverse() : r.items
            for (const item of ordered) {
                item.x = x
                item.y = y + (alignBottom ? h - item.height : (h - item.height) / 2)
                x += item.width + spacing
            }
            y += h + runSpacing
        }
        _height = rows.length > 0 ? y - runSpacing : 0
    }

    // A timer of this wrap rather than Qt.callLater: it dies with the wrap.
    function scheduleRelayout() {
        relayoutTimer.restart()
    }
    Timer {
        id: relayoutTimer
        interval: 0
        onTriggered: root.relayout()
    }

    onWidthChanged: scheduleRelayout()
    // Follows the sizes and visibility of the children through a binding (no connections to
    // undo when children or the wrap go away).
    readonly property string _layoutKey: {
        const parts = []
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            parts.push(c.visible ? c.width + "x" + c.height : "-")
        }
        return parts.join(",")
    }
    on_LayoutKeyChanged: scheduleRelayout()
    Component.onCompleted: relayout()
}
