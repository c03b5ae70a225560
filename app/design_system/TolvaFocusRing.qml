import QtQuick
import Tolva.Core

// The ring drawn around a control while it has the keyboard's focus. Put it inside the control;
// `radius` follows the control's shape. When it shows, the list or page that scrolls the
// control brings it into view (Tab would otherwise go on out of sight).
Rectangle {
    id: ring
    objectName: "focusRing"
    property Item target: parent
    property real gap: 2
    anchors.fill: parent
    anchors.margins: -gap - border.width
    radius: 8
    color: "transparent"
    border.width: 2
    border.color: TolvaTheme.current.focusRing
    // A button (ours, or a control of Qt Quick Controls) also takes the focus when clicked: ring
    // it only when the keyboard brought the focus (`visualFocus`). Another item is ringed while
    // it has the focus and the keyboard is in use (a screen may hand it the focus after a tap).
    // Controls are told by their property, so that the ring loads no Qt Quick Templates.
    visible: {
        if (!target)
            return false
        const focusItem = target as TolvaFocusItem
        if (focusItem)
            return focusItem.visualFocus
        const visualFocus = target["visualFocus"]
        return typeof visualFocus === "boolean" ? visualFocus : target.activeFocus && TolvaKeyboard.inUse
    }
    z: 1000

    onVisibleChanged: if (visible) Qt.callLater(reveal)
    // A ring made when its control takes the focus shows at once.
    Component.onCompleted: if (visible) Qt.callLater(reveal)
    function reveal() {
        if (!visible || !target)
            return
        for (let p = target.parent; p; p = p.parent) {
            // The nearest vertical Flickable (ListView, page) around the control.
            if (p.contentItem === undefined || p.contentY === undefined || p.flickableDirection === undefined
                    || p.flickableDirection === Flickable.HorizontalFlick || p.contentHeight <= p.height)
                continue
            const margin = 16
            const box = target.mapToItem(p.contentItem, 0, 0, target.width, target.height)
            const lowest = p.originY - p.topMargin
            const highest = Math.max(lowest, p.originY + p.contentHeight + p.bottomMargin - p.height)
            if (box.y < p.contentY + margin)
                p.contentY = Math.max(lowest, box.y - margin)
            else if (box.y + box.height > p.contentY + p.height - margin)
                p.contentY = Math.min(highest, Math.min(box.y - margin, box.y + box.height + margin - p.height))
            return
        }
    }
}
