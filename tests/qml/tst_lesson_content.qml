import QtQuick
import QtTest
import Tolva

Item {
    id: scene
    width: 390
    height: 400

    Flickable {
        id: flick
        width: 390
        height: 400
        contentHeight: page.height
        TolvaLessonContent { id: page; width: flick.width }
    }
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
        flick.contentY = 0
    }

    function test_link_taps_open_only_web_addresses() {
        testHooks.recordOpenedUrls()
        page.model.html = '<p><a href="https://example.org/a">web page</a> then <a href="#12">in page</a> then '
                        + '<a href="mailto:x@example.org">mail</a> then <a href="javascript:alert(1)">script</a></p>'
        waitForRendering(flick)
        const texts = itemsNamed(page, "lessonText", [])
        compare(texts.length, 1)
        const points = linkPoints(texts[0])
        compare(Object.keys(points).length, 1)
        for (const link in points)
            mouseClick(texts[0], points[link].x, points[link].y)
        tryVerify(() => JSON.stringify(testHooks.openedUrls()) === JSON.stringify(["https://example.org/a"]))
        // The other links were drawn, and tapping them opens nothing.
        mouseClick(texts[0], texts[0].width - 10, texts[0].height / 2)
        wait(50)
        compare(testHooks.openedUrls(), ["https://example.org/a"])
    }

    function test_anchor_button_scrolls_to_its_marker() {
        let filler = ""
        for (let i = 0; i < 30; ++i)
            filler += "<p>Paragraph " + i + " of the lesson.</p>"
        page.model.html = '<p><a class="btn" href="#3">Go to part 3</a></p>' + filler + '<h2 id="3">Part 3</h2>' + filler
        waitForRendering(flick)
        const buttons = itemsNamed(page, "lessonCta", [])
        compare(buttons.length, 1)
        const marker = itemsNamed(page, "lessonAnchor_3", [])[0]
        verify(marker)
        const target = marker.mapToItem(flick.contentItem, 0, 0).y
        verify(target > flick.height)
        mouseClick(buttons[0])
        tryVerify(() => Math.abs(flick.contentY - target) < 1, 2000)
        // An anchor that is not on the page does nothing.
        page.model.pressCta("scroll", "99", false)
        wait(50)
        verify(Math.abs(flick.contentY - target) < 1)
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
