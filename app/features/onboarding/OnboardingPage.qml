import QtQuick
import Tolva.Models

// One page of the wizard: its content in a centred column (at most 560 wide) and its buttons
// in a footer at the bottom of the page; it scrolls vertically only when it is taller than
// the page.
Flickable {
    id: root
    default property alias content: column.data
    property alias footer: footerColumn.data
    property real maxContentWidth: 560
    readonly property alias column: column
    // What the keyboard goes to when the page comes: its first button at the bottom, unless the
    // page names another.
    property Item mainAction: {
        const items = footerColumn.children
        for (let i = 0; i < items.length; ++i) {
            if (items[i].visible && items[i].enabled)
                return items[i]
        }
        return null
    }
    readonly property real pageWidth: Math.min(root.width - 40, root.maxContentWidth)
    clip: true
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + footerColumn.implicitHeight + 16 + 24 + (footerColumn.implicitHeight > 0 ? 24 : 0))
    interactive: contentHeight > height
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick

    Column {
        id: column
        y: 16
        width: root.pageWidth
        x: (root.width - width) / 2
        spacing: 16
    }
    Column {
        id: footerColumn
        width: root.pageWidth
        x: (root.width - width) / 2
        y: root.contentHeight - implicitHeight - 24
        spacing: 8
    }
}
