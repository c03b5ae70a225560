import QtQuick
import Tolva
import Tolva.Models

// A lesson or help page drawn from its block tree (LessonContentModel). As tall as its content:
// put it in a list that scrolls. A call-to-action to an anchor scrolls the nearest enclosing
// Flickable so that the anchor's marker comes to the top.
Column {
    id: root
    objectName: "lessonContent"
    property LessonContentModel model: LessonContentModel {}
    // Draws the cards of one tag (gets `tag`); null when the page embeds no card list.
    property Component embeddedCardDelegate: null
    // Marker items by anchor id, as the blocks register them.
    property var anchorMarkers: ({})

    width: parent ? parent.width : 360

    Binding { target: root.model; property: "dark"; value: TolvaTheme.current.isDark }
    Binding { target: root.model; property: "textScale"; value: TolvaTheme.textScale }
    Binding { target: root.model; property: "hasCardBuilder"; value: root.embeddedCardDelegate !== null }

    function registerAnchor(id, item) {
        anchorMarkers[id] = item
    }
    function unregisterAnchor(id, item) {
        if (anchorMarkers[id] === item)
            delete anchorMarkers[id]
    }
    function enclosingFlickable() {
        for (let p = root.parent; p; p = p.parent) {
            if (p instanceof Flickable)
                return p
        }
        return null
    }
    function scrollToAnchor(id) {
        const marker = anchorMarkers[id]
        const flick = enclosingFlickable()
        if (!marker || !flick)
            return
        const y = marker.mapToItem(flick.contentItem, 0, 0).y
        const top = flick.originY
        const bottom = Math.max(top, flick.originY + flick.contentHeight - flick.height)
        scroller.target = flick
        scroller.from = flick.contentY
        scroller.to = Math.max(top, Math.min(y, bottom))
        scroller.restart()
    }

    NumberAnimation {
        id: scroller
        objectName: "lessonAnchorScroll"
        property: "contentY"
        duration: 300
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    Connections {
        target: root.model
        function onScrollToAnchorRequested(anchorId) { root.scrollToAnchor(anchorId) }
    }

    Repeater {
        model: root.model
        delegate: LessonBlockView {
            required property var block
            width: root.width
            data_: block
            content: root
        }
    }
}
