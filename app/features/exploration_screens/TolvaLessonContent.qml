pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// A lesson or help page drawn from its block tree (LessonContentModel `lesson`): a list that
// scrolls and makes the items of its blocks only as they come near the view, so a page of any
// length opens at once. The blocks stand in a centred column `columnWidth` wide;
// `headerContent` (the lesson screen's title) goes above them. A call-to-action to an anchor
// scrolls this list so that the anchor's marker comes to the top.
TolvaListView {
    id: root
    objectName: "lessonContent"
    property LessonContentModel lesson: LessonContentModel {}
    // False: the header only (the lesson screen while its statistics load).
    property bool blocksShown: true
    model: blocksShown ? lesson : null
    property real columnWidth: width
    // Draws the cards of one tag (gets `tag`); null when the page embeds no card list.
    property Component embeddedCardDelegate: null
    // Marker items by anchor id, as the blocks that are made register them.
    readonly property LessonAnchorBook anchorBook: LessonAnchorBook {}

    // A page to read: when it takes the keyboard a screen reader says so (and its name, that of
    // the lesson), its blocks are what it holds.
    Accessible.role: Accessible.Document
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Enough made ahead that a flick rarely waits for a block.
    cacheBuffer: 800
    reuseItems: false

    Binding { target: root.lesson; property: "dark"; value: TolvaTheme.current.isDark }
    Binding { target: root.lesson; property: "textScale"; value: TolvaTheme.textScale }
    Binding { target: root.lesson; property: "hasCardBuilder"; value: root.embeddedCardDelegate !== null }

    // The keyboard scrolls the page, also from a link or button inside it: the arrows by a
    // line, Page Up and Page Down by a page less a line, Home and End to either end.
    readonly property real keyStep: 48
    function scrollBy(dy) {
        const top = originY - topMargin
        const bottom = Math.max(top, originY + contentHeight + bottomMargin - height)
        contentY = Math.max(top, Math.min(bottom, contentY + dy))
    }
    Keys.onPressed: function(event) {
        const page = Math.max(keyStep, height - keyStep)
        if (event.key === Qt.Key_Down)
            scrollBy(keyStep)
        else if (event.key === Qt.Key_Up)
            scrollBy(-keyStep)
        else if (event.key === Qt.Key_PageDown)
            scrollBy(page)
        else if (event.key === Qt.Key_PageUp)
            scrollBy(-page)
        else if (event.key === Qt.Key_Home)
            contentY = originY - topMargin
        else if (event.key === Qt.Key_End) {
            // The last blocks made first (their heights are the content's), then its margin too.
            positionViewAtEnd()
            scrollBy(contentHeight)
        }
        else
            return
        // Not to the list's own keys (which would move to the next block).
        event.accepted = true
        readStep = event.key === Qt.Key_Down || event.key === Qt.Key_PageDown ? 1
                 : event.key === Qt.Key_Up || event.key === Qt.Key_PageUp ? -1 : 0
        Qt.callLater(root.readOn)
    }

    // Read by keys: the blocks that came to the top of the view as the keys scrolled are said
    // (a screen reader reaches the page's text this way, not only by reviewing the screen).
    TolvaScreenReaderNotice { id: readingNotice; objectName: "lessonReadingNotice"; parent: root }
    property int readTop: -1
    // The block said last, and the way the last key went (1 down, -1 up, 0 a jump).
    property int readAt: -1
    property int readStep: 0
    function wordsOf(block) {
        if (!block)
            return ""
        const parts = [block.richText ? TolvaMarkup.spokenText(block.richText) : (block.text || "")]
        for (const child of block.children || [])
            parts.push(wordsOf(child))
        for (const cell of block.cells || [])
            parts.push(TolvaMarkup.spokenText(cell.richText || ""))
        return parts.filter(part => part.trim() !== "").join(" ")
    }
    function readOn() {
        const top = indexAt(width / 2, contentY + 1)
        if (top === readTop) {
            // The view did not move (a lesson that needs no scrolling, or at its end): the
            // arrows go on through the blocks in view, one with words at a time.
            for (let next = readAt + readStep; readStep !== 0 && next >= 0 && next < count; next += readStep) {
                const row = itemAtIndex(next)
                const words = row ? wordsOf(row.block) : ""
                if (words !== "") {
                    readAt = next
                    readingNotice.say(words)
                    return
                }
            }
            return
        }
        // Down: every block that passed the top since; up or a jump back: the one at the top.
        const from = top > readTop ? readTop + 1 : top
        readTop = top
        readAt = top
        if (top < 0)
            return
        const words = []
        for (let i = from; i <= top; ++i) {
            const row = itemAtIndex(i)
            words.push(row ? wordsOf(row.block) : "")
        }
        readingNotice.say(words.filter(w => w !== "").join(" "))
    }

    // Where the list stops for anchor `id`: its marker at the top, within the content.
    function anchorStop(id) {
        const marker = anchorBook.marker(id)
        const y = marker ? marker.mapToItem(root.contentItem, 0, 0).y : root.contentY
        const top = root.originY - root.topMargin
        const bottom = Math.max(top, root.originY + root.contentHeight + root.bottomMargin - root.height)
        return Math.max(top, Math.min(y, bottom))
    }
    function scrollToAnchor(id) {
        const row = root.lesson ? root.lesson.anchorRow(id) : -1
        if (row < 0 || !root.blocksShown)
            return
        // Where the row's marker lies once the list is placed on it; then back, and glide.
        const from = root.contentY
        root.positionViewAtIndex(row, ListView.Beginning)
        root.forceLayout()
        const to = anchorStop(id)
        root.contentY = from
        scroller.anchorId = id
        scroller.from = from
        scroller.to = to
        scroller.restart()
    }

    NumberAnimation {
        id: scroller
        objectName: "lessonAnchorScroll"
        property string anchorId
        // The blocks made on the way have their real heights: the marker may have moved, out of
        // the blocks made at the stop when frames were few (a slow device); the list is then
        // placed on its row again.
        onFinished: {
            root.forceLayout()
            if (!root.anchorBook.marker(anchorId)) {
                const row = root.lesson ? root.lesson.anchorRow(anchorId) : -1
                if (row >= 0) {
                    root.positionViewAtIndex(row, ListView.Beginning)
                    root.forceLayout()
                }
            }
            root.contentY = root.anchorStop(anchorId)
        }
        target: root
        property: "contentY"
        duration: 300
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    Connections {
        target: root.lesson
        function onScrollToAnchorRequested(anchorId) { root.scrollToAnchor(anchorId) }
    }

    delegate: Item {
        id: row
        required property var block
        width: root.width
        height: view.height
        LessonBlockView {
            id: view
            x: (root.width - root.columnWidth) / 2
            width: root.columnWidth
            data_: row.block
            lesson: root.lesson
            anchorBook: root.anchorBook
            embeddedCardDelegate: root.embeddedCardDelegate
        }
    }
}
