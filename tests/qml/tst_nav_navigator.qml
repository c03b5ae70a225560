import QtQuick
import QtTest
import QtQuick.Controls
import Tolva

Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: navComponent
        NavigatorView {
            pageDelegate: Component {
                Item {
                    property var page
                    property string pageKey
                }
            }
        }
    }

    TestCase {
        name: "NavigatorView"
        when: windowShown

        function pages(keys, kind) {
            return keys.map(function(k) { return {key: k, kind: kind || "fade", name: "/" + k} })
        }
        function keysOf(nav) {
            const keys = []
            for (let i = 0; i < nav.depth; ++i) {
                const item = nav.get(i, StackView.ForceLoad)
                keys.push(item ? item.pageKey : "<" + i + " of " + nav.depth + ">")
            }
            return keys
        }

        // The stack view follows the router's list: push, pop, replace.
        function test_followsTheRouterStack() {
            const nav = createTemporaryObject(navComponent, scene, {width: 390, height: 844})
            nav.pages = pages(["a"])
            compare(keysOf(nav), ["a"])
            nav.pages = pages(["a", "b"], "slideUp")
            tryCompare(nav, "busy", false)
            compare(keysOf(nav), ["a", "b"])
            nav.pages = pages(["a", "b", "c"])
            tryCompare(nav, "busy", false)
            nav.pages = pages(["a"])
            tryCompare(nav, "busy", false)
            compare(keysOf(nav), ["a"])
            nav.pages = pages(["x", "y"])
            tryCompare(nav, "busy", false)
            compare(keysOf(nav), ["x", "y"])
            nav.immediateNext = true
            nav.pages = pages(["z"])
            compare(nav.busy, false)
            compare(keysOf(nav), ["z"])
        }
        // Only the top page is shown, holds the focus and is active (its page settled), and only
        // once its entrance is over; a page that a pop reveals is active at once. Pages under
        // the top one are hidden, so that a screen reader does not read them.
        function test_onlyTheTopPageIsShownFocusedAndActive_data() {
            return [{tag: "with transitions", immediate: false}, {tag: "immediate", immediate: true}]
        }
        function test_onlyTheTopPageIsShownFocusedAndActive(data) {
            const nav = createTemporaryObject(navComponent, scene, {width: 390, height: 844, focus: true})
            nav.forceActiveFocus()
            nav.pages = pages(["a"])
            const a = nav.get(0)
            compare(nav.activeItem, a)
            verify(a.activeFocus)
            nav.immediateNext = data.immediate
            nav.pages = pages(["a", "b"], "slideUp")
            const b = nav.get(1)
            compare(nav.currentItem, b)
            verify(b.activeFocus)
            if (!data.immediate) {
                verify(nav.busy)
                compare(nav.activeItem, null, "not active while it enters")
                verify(a.visible, "the page beneath stays while the new one enters")
            }
            tryCompare(nav, "busy", false)
            compare(nav.activeItem, b)
            verify(b.visible)
            verify(!a.visible, "hidden under the top page")
            compare(b.width, nav.width)
            nav.immediateNext = data.immediate
            nav.pages = pages(["a"], "slideUp")
            compare(nav.currentItem, a)
            compare(nav.activeItem, a, "a revealed page is active at once")
            verify(a.visible && a.activeFocus)
            tryCompare(nav, "busy", false)
            compare(nav.depth, 1)
        }

        // A page that replaces a deeper stack enters over the top page it replaces, which stays
        // under it for the entrance and then goes.
        function test_aReplacingPageEntersOverTheReplacedOne() {
            const nav = createTemporaryObject(navComponent, scene, {width: 390, height: 844})
            nav.pages = pages(["a", "b", "c"])
            tryCompare(nav, "busy", false)
            const replaced = nav.get(2)
            nav.pages = pages(["x"])
            const entering = nav.currentItem
            compare(entering.pageKey, "x")
            verify(nav.busy)
            verify(replaced.visible, "the replaced page stays under the entering one")
            verify(entering.z > replaced.z, "drawn over the replaced page")
            tryCompare(nav, "busy", false)
            compare(nav.depth, 1)
            compare(entering.opacity, 1)
            verify(entering.visible)
            // The pages gone are dropped, not kept hidden.
            tryCompare(nav.children, "length", 1)
            nav.pages = pages(["x", "y"])
            nav.pages = pages(["x"])
            tryCompare(nav, "busy", false)
            tryCompare(nav.children, "length", 1)
        }

            // Two pushes back to back stop the first page's entrance before it has run. Once the
        // stack stands still every page is at rest; the page comes back opaque and in place when
        // the one above it goes, with or without a transition, whether the pushes had ended or
        // not, and is shown as soon as the upper page starts to leave.
        function test_aPageRevealedByAPopIsAtRest_data() {
            const rows = []
            for (const kind of ["fade", "slideUp", "platform"]) {
                for (const settled of [true, false]) {
                    const when = settled ? "" : " at once"
                    rows.push({tag: kind + when, kind: kind, settled: settled, immediate: false})
                    rows.push({tag: kind + when + " immediate", kind: kind, settled: settled, immediate: true})
                }
            }
            return rows
        }
        function test_aPageRevealedByAPopIsAtRest(data) {
            const nav = createTemporaryObject(navComponent, scene, {width: 390, height: 844})
            nav.pages = pages(["a"], data.kind)
            nav.pages = pages(["a", "b"], data.kind)
            nav.pages = pages(["a", "b", "c"], data.kind)
            if (data.settled) {
                tryCompare(nav, "busy", false)
                for (let i = 0; i < nav.depth; ++i)
                    compare(nav.get(i).opacity, 1, "page " + i + " at rest under the others")
            }
            nav.immediateNext = data.immediate
            nav.pages = pages(["a", "b"], data.kind)
            const revealed = nav.get(1)
            compare(revealed.pageKey, "b")
            compare(nav.currentItem, revealed)
            if (!data.immediate)
                compare(revealed.opacity, 1, "shown while the upper page leaves")
            tryCompare(nav, "busy", false)
            tryCompare(revealed, "opacity", 1)
            compare(revealed.x, 0)
            compare(revealed.y, 0)
            verify(revealed.visible)
        }
    }
}
