import QtQuick
import QtTest
import Tolva
import Tolva.Models

Item {
    id: scene
    width: 1100
    height: 700

    Component {
        id: shellComponent
        NavShell {}
    }
    Component {
        id: routeComponent
        RoutePage {}
    }

    TestCase {
        name: "NavShell"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_layoutBySize_data() {
            return [
                {tag: "800x450 bar", w: 800, h: 450, bar: true, railWidth: 0},
                {tag: "800x600 compact rail", w: 800, h: 600, bar: false, railWidth: 88},
                {tag: "1100x700 extended rail", w: 1100, h: 700, bar: false, railWidth: 232},
                {tag: "390x844 bar", w: 390, h: 844, bar: true, railWidth: 0},
            ]
        }
        function test_layoutBySize(data) {
            const shell = createTemporaryObject(shellComponent, scene, {width: data.w, height: data.h})
            verify(shell)
            const bar = findNamed(shell, "navBar")
            const rail = findNamed(shell, "navRail")
            compare(bar.visible, data.bar)
            compare(rail.visible, !data.bar)
            compare(rail.width, data.railWidth)
            if (data.bar) {
                verify(findNamed(shell, "tab_4") !== null)
                compare(findNamed(shell, "tab_0").width, data.w / 5)
            } else {
                verify(findNamed(shell, "railEntry_search") !== null)
                verify(findNamed(shell, "railEntry_contact") !== null)
                verify(findNamed(shell, "railEntry_academy") === null)
            }
        }

        // Without counters (still loading or failed), the second tab reads "learn" with "+".
        function test_reviewTabDefaults() {
            const shell = createTemporaryObject(shellComponent, scene, {width: 390, height: 844})
            const tab = findNamed(shell, "tab_1")
            const badge = findNamed(tab, "badge")
            verify(badge.visible)
            compare(shell.model.badge, "+")
            compare(shell.model.reviewMode, false)
            compare(shell.model.tabs[1].labelKey, "learn")
        }

        function test_pagesOfTheTable_data() {
            return [
                {tag: "pending screen", page: {key: "1", screen: "ProgressScreen", location: "/progress/graph", kind: "fade"}, name: "pendingLocation"},
                {tag: "not found", page: {key: "2", screen: "NotFound", location: "/card/abc", kind: "fade"}, name: "notFoundLocation"},
            ]
        }
        function test_pagesOfTheTable(data) {
            const page = createTemporaryObject(routeComponent, scene, {width: 390, height: 844, page: data.page, pageKey: data.page.key})
            tryVerify(function() { return findNamed(page, data.name) !== null })
            compare(findNamed(page, data.name).text, data.page.location)
        }
    }
}
