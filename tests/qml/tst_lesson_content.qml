import QtQuick
import QtTest
import Tolva

Item {
    id: scene
    width: 390
    height: 400

    TolvaLessonContent { id: page; width: 390; height: 400 }
    TextEdit { id: plain; textFormat: TextEdit.RichText; visible: false }

    TestCase {
    name: "LessonContent"
    when: windowShown

    function itemsNamed(item, name, out) {
        if (item.objectName === name)
            out.push(item)
        for (let i = 0; i < item.children.length; ++i)
            itemsNamed(item.children[i], name, out)
        return out
    }
    // Points of `text` that hold a link, one per link.
    function linkPoints(text) {
        const found = {}
        for (let y = 2; y < text.height; y += 4) {
            for (let x = 1; x < text.width; x += 3) {
                const link = text.linkAt(x, y)
                if (link !== "") {
                    // The middle of the link's first line.
                    if (found[link] === undefined)
                        found[link] = {y: y, xs: []}
                    if (found[link].y === y)
                        found[link].xs.push(x)
                }
            }
        }
        const points = {}
        for (const link in found)
            points[link] = Qt.point(found[link].xs[Math.floor(found[link].xs.length / 2)], found[link].y)
        return points
    }

    function init() {
        page.positionViewAtBeginning()
    }

    function test_link_taps_open_only_web_addresses() {
        testHooks.recordOpenedUrls()
        page.model.html = '<p><a href="https://example.org/a">web page</a> then <a href="#12">in page</a> then '
                        + '<a href="mailto:x@example.org">mail</a> then <a href="javascript:alert(1)">script</a></p>'
        waitForRendering(page)
        const texts = itemsNamed(page, "lessonText", [])
        compare(texts.length, 1)
        const points = linkPoints(texts[0])
        compare(Object.keys(points).length, 1)
        for (const link in points)
            mouseClick(texts[0], points[link].x, points[link].y)
        tryVerify(() => JSON.stringify(testHooks.openedUrls()) === JSON.stringify(["https://example.org/a"]))
        // The other links were drawn, and tapping them opens nothing: the web link tapped after
        // them is the next one opened.
        mouseClick(texts[0], texts[0].width - 10, texts[0].height / 2)
        for (const link in points)
            mouseClick(texts[0], points[link].x, points[link].y)
        tryVerify(() => testHooks.openedUrls().length >= 2)
        compare(testHooks.openedUrls(), ["https://example.org/a", "https://example.org/a"])
    }

    function test_anchor_button_scrolls_to_its_marker() {
        let filler = ""
        for (let i = 0; i < 200; ++i)
            filler += "<p>Paragraph " + i + " of the lesson.</p>"
        page.model.html = '<p><a class="btn" href="#3">Go to part 3</a></p>' + filler + '<h2 id="3">Part 3</h2>' + filler
        waitForRendering(page)
        const buttons = itemsNamed(page, "lessonCta", [])
        compare(buttons.length, 1)
        // Far down the page: its marker is not made yet.
        compare(itemsNamed(page, "lessonAnchor_3", []).length, 0)
        mouseClick(buttons[0])
        // The marker made on the way (the one made to find it may be gone again) ends at the top.
        tryVerify(() => {
            const markers = itemsNamed(page, "lessonAnchor_3", [])
            return markers.length === 1 && Math.abs(page.contentY - markers[0].mapToItem(page.contentItem, 0, 0).y) < 1
        }, 5000)
        verify(page.contentY > page.height)
        const scroller = findChild(page, "lessonAnchorScroll")
        verify(scroller !== null)
        tryVerify(() => !scroller.running)
        const target = page.contentY
        // An anchor that is not on the page does nothing: no glide starts.
        page.model.pressCta("scroll", "99", false)
        verify(!scroller.running)
        verify(Math.abs(page.contentY - target) < 1)
    }

    // A slow device draws a glide in few frames: the blocks made at one frame on the way change
    // the list's layout, and the glide still ends with its marker at the top.
    function test_a_glide_drawn_in_few_frames_ends_on_its_marker_data() {
        return [{tag: "a frame a third of the way", at: 0.3}, {tag: "a frame halfway", at: 0.5},
                {tag: "a frame near the end", at: 0.9}]
    }
    function test_a_glide_drawn_in_few_frames_ends_on_its_marker(data) {
        let filler = ""
        for (let i = 0; i < 200; ++i)
            filler += "<p>Paragraph " + i + " of the lesson.</p>"
        page.model.html = '<p><a class="btn" href="#3">Go to part 3</a></p>' + filler + '<h2 id="3">Part 3</h2>' + filler
        waitForRendering(page)
        page.positionViewAtBeginning()
        const scroller = findChild(page, "lessonAnchorScroll")
        mouseClick(itemsNamed(page, "lessonCta", [])[0])
        verify(scroller.running)
        // The one frame drawn on the way, then the last.
        scroller.pause()
        page.contentY = scroller.from + (scroller.to - scroller.from) * data.at
        page.forceLayout()
        scroller.complete()
        const markers = itemsNamed(page, "lessonAnchor_3", [])
        compare(markers.length, 1)
        fuzzyCompare(page.contentY, markers[0].mapToItem(page.contentItem, 0, 0).y, 1)
    }

    function test_a_long_page_makes_only_the_blocks_near_the_view() {
        let html = ""
        for (let i = 0; i < 3000; ++i)
            html += "<p>Paragraph " + i + " of a long lesson, with <b>some</b> words.</p>"
        page.model.html = html
        waitForRendering(page)
        // A long page gets its rest between frames.
        tryCompare(page, "count", 3000)
        const made = itemsNamed(page, "lessonText", []).length
        verify(made > 5 && made < 150, "made " + made)
        // The end of the page is reached and drawn.
        page.positionViewAtEnd()
        waitForRendering(page)
        const texts = itemsNamed(page, "lessonText", [])
        verify(texts.some(t => t.text.indexOf("Paragraph 2999 ") >= 0))
        verify(texts.length < 150)
    }

    function test_text_is_shown_literally() {
        page.model.html = '<p>a &lt; b &amp;&amp; c &lt;i&gt;not italic&lt;/i&gt; &amp;amp;</p>'
        const texts = itemsNamed(page, "lessonText", [])
        compare(texts.length, 1)
        plain.text = texts[0].text
        compare(plain.getText(0, plain.length), "a < b && c <i>not italic</i> &amp;")
    }
}
}
