import QtQuick

// A polite announcement: an item read as a notification that shows (a frame after its words
// are set), which a screen reader says at once wherever the focus is. Nothing is drawn. Qt 6.4
// has no announcement of its own; a name change of the focused item is not said.
Item {
    id: root
    property string words
    function say(text) {
        root.visible = false
        root.words = text
        if (text !== "")
            Qt.callLater(root.show)
    }
    // Shows the words set last: several says before the next frame are one, and words taken
    // back (an empty say) show nothing, not an empty notification.
    function show() {
        if (root.words !== "")
            root.visible = true
    }
    // Hidden with what holds it (a page that goes or is left), it stays hidden: a notice left
    // shown would show again when its page comes back, and when the page goes (its items lose
    // their parent as it is destroyed, which shows them) with its words gone: a screen reader
    // said an empty notification on leaving a search.
    onVisibleChanged: if (!visible) root.visible = false
    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.Notification
    Accessible.name: root.words
}
