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

    // A child may declare `keepWithNext: true` (no break between it and the next child: the
    // letters of one word) or `collapsesAtBreak: true` (a space: it takes no room at the start
    // or end of a row, and a row never starts with it). A group wider than the wrap still breaks.
    function relayout() {
        const groups = []
        let group = []
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (!c.visible || c.width <= 0)
                continue
            if (c.collapsesAtBreak === true) {
                if (group.length > 0)
                    groups.push({ items: group })
                groups.push({ items: [c], collapses: true })
                group = []
                continue
            }
            group.push(c)
            if (c.keepWithNext !== true) {
                groups.push({ items: group })
                group = []
            }
        }
        if (group.length > 0)
            groups.push({ items: group })

        const rows = []
        let row = [], rowWidth = 0, pending = [], collapsed = []
        const groupWidth = g => g.items.reduce((w, item, k) => w + (k > 0 ? spacing : 0) + item.width, 0)
        const closeRow = () => {
            if (row.length > 0)
                rows.push({ items: row, width: rowWidth })
            collapsed = collapsed.concat(pending)
            row = []
            rowWidth = 0
            pending = []
        }
        const place = item => {
            rowWidth += (row.length > 0 ? spacing : 0) + item.width
            row.push(item)
        }
        for (const g of groups) {
            if (g.collapses) {
                if (row.length > 0)
                    pending.push(g.items[0])
                else
                    collapsed.push(g.items[0])
                continue
            }
            const pendingWidth = pending.reduce((w, item) => w + spacing + item.width, 0)
            const w = groupWidth(g)
            if (row.length > 0 && rowWidth + pendingWidth + spacing + w > width)
                closeRow()
            for (const item of pending)
                place(item)
            pending = []
            for (const item of g.items) {
                if (row.length > 0 && rowWidth + spacing + item.width > width)
                    closeRow()
                place(item)
            }
        }
        closeRow()
        const rtl = Application.layoutDirection === Qt.RightToLeft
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
        // Spaces at a break show nothing; they sit at the top left, out of every row.
        for (const item of collapsed) {
            item.x = 0
            item.y = 0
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
