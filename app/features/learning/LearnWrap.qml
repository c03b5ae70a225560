import QtQuick

// Lays its visible children out in rows like a wrap: each row centred (or at the end), items
// aligned to the bottom of their row. Flow cannot centre its rows.
Item {
    id: root
    property real spacing: 8
    property real runSpacing: 8
    // Qt.AlignHCenter, Qt.AlignRight (end in left-to-right text) or Qt.AlignLeft.
    property int alignment: Qt.AlignHCenter

    implicitHeight: _height
    property real _height: 0
    property var _watched: []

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
                item.y = y + h - item.height
                x += item.width + spacing
            }
            y += h + runSpacing
        }
        _height = rows.length > 0 ? y - runSpacing : 0
    }

    onWidthChanged: Qt.callLater(relayout)
    onChildrenChanged: {
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (_watched.indexOf(c) < 0) {
                _watched.push(c)
                c.widthChanged.connect(() => Qt.callLater(root.relayout))
                c.heightChanged.connect(() => Qt.callLater(root.relayout))
                c.visibleChanged.connect(() => Qt.callLater(root.relayout))
            }
        }
        Qt.callLater(relayout)
    }
    Component.onCompleted: relayout()
}
