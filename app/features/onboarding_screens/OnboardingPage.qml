import QtQuick
import Tolva.Screens

// One page of the wizard: its content in a centred column (at most 560 wide), which scrolls
// vertically only when it is taller than its room, and its buttons in a footer held at the
// bottom of the page, so that they show whole at every text size.
Item {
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
    // What a screen reader names the page by, and says as the keyboard comes into it: the
    // coach's question at its top, unless the page gives another.
    property string question: {
        const items = column.children
        for (let i = 0; i < items.length; ++i) {
            if (typeof items[i].message === "string" && items[i].message !== "")
                return items[i].message
        }
        return ""
    }
    Accessible.role: Accessible.Pane
    Accessible.name: root.question
    readonly property real pageWidth: Math.min(root.width - 40, root.maxContentWidth)
    readonly property bool hasFooter: footerColumn.implicitHeight > 0

    // The keyboard scrolls the content, also from the buttons under it (which hold the focus):
    // the arrows by a line, Page Up and Page Down by a page less a line, Home and End to either
    // end.
    Keys.onPressed: function(event) { event.accepted = flick.interactive && TolvaKeyboard.scrollByKey(flick, event.key) }

    Flickable {
        id: flick
        anchors.top: parent.top
        anchors.bottom: footerColumn.top
        anchors.bottomMargin: root.hasFooter ? 24 : 0
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 16 + (root.hasFooter ? 0 : 24)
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
    }
    Column {
        id: footerColumn
        objectName: "onboardingFooter"
        width: root.pageWidth
        x: (root.width - width) / 2
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.hasFooter ? 24 : 0
        spacing: 8
    }
}
