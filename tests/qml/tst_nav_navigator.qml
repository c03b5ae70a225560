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
    }
}
