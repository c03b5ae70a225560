import QtQuick
import QtTest
import Tolva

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
            // Only the layout shown is made: the other makes no frame, entry, icon or label.
            compare(bar !== null, data.bar)
            compare(rail !== null, !data.bar)
            verify((data.bar ? bar : rail).visible)
            if (!data.bar)
                compare(rail.width, data.railWidth)
            // The branch starts beside the rail (its divider between), or at the left edge.
            compare(findNamed(shell, "branchNavigator").mapToItem(shell, 0, 0).x, data.bar ? 0 : data.railWidth + 1)
            if (data.bar) {
                verify(findNamed(shell, "tab_4") !== null)
                compare(findNamed(shell, "tab_0").width, data.w / 5)
                verify(findNamed(shell, "railEntry_home") === null)
            } else {
                verify(findNamed(shell, "railEntry_search") !== null)
                verify(findNamed(shell, "railEntry_contact") !== null)
                verify(findNamed(shell, "railEntry_academy") === null)
                verify(findNamed(shell, "tab_0") === null)
            }
        }

        // A window that widens makes the rail then, and keeps the bar it made, hidden, for when
        // it narrows again; the entries are those of the layout shown.
        function test_layoutMadeWhenTheSizeFirstAsks() {
            const shell = createTemporaryObject(shellComponent, scene, {width: 390, height: 844})
            verify(findNamed(shell, "navRail") === null)
            const bar = findNamed(shell, "navBar")
            verify(bar.visible)
            shell.width = 1100
            shell.height = 700
            const rail = findNamed(shell, "navRail")
            verify(rail !== null && rail.visible)
            compare(rail.width, 232)
            verify(findNamed(shell, "navBar") === bar)
            verify(!bar.visible)
            compare(bar.height, 0)
            verify(findNamed(shell, "railEntry_home") !== null)
            verify(findNamed(shell, "tab_0") === null)
            shell.width = 390
            shell.height = 844
            verify(findNamed(shell, "navRail") === rail)
            verify(!rail.visible)
            verify(bar.visible)
            compare(findNamed(shell, "branchNavigator").mapToItem(shell, 0, 0).x, 0)
            verify(findNamed(shell, "tab_0") !== null)
            verify(findNamed(shell, "railEntry_home") === null)
        }

        // Without counters (still loading or failed), the second tab reads "learn" with "+".
        function test_reviewTabDefaults() {
            const shell = createTemporaryObject(shellComponent, scene, {width: 390, height: 844})
            const tab = findNamed(shell, "tab_1")
            const badge = findNamed(tab, "badge")
            verify(badge.visible)
            compare(shell.model.badge, "+")
            compare(shell.model.reviewMode, false)
            compare(tab.labelKey, "learn")
        }

        // The bar and the rail change row by row: a new badge keeps every delegate, and with it
        // the review icon that the home tutorial's coach mark points at.
        function test_badgeChangeKeepsTheDelegates_data() {
            return [
                {tag: "bar", w: 390, h: 844, home: "tab_0", review: "tab_1"},
                {tag: "rail", w: 1100, h: 700, home: "railEntry_home", review: "railEntry_review"},
            ]
        }
        function test_badgeChangeKeepsTheDelegates(data) {
            const shell = createTemporaryObject(shellComponent, scene, {width: data.w, height: data.h})
            const home = findNamed(shell, data.home)
            const review = findNamed(shell, data.review)
            verify(home && review)
            const target = shell.model.reviewTabTarget
            verify(target !== null)
            compare(shell.model.badge, "+")

            testHooks.setHomeSessionSize(12)
            tryCompare(shell.model, "badge", "12")
            compare(review.badge, "12")
            compare(review.labelKey, "menuReview")
            verify(findNamed(shell, data.home) === home)
            verify(findNamed(shell, data.review) === review)
            verify(shell.model.reviewTabTarget === target)

            testHooks.setHomeSessionSize(-1)
            tryCompare(shell.model, "badge", "+")
            verify(findNamed(shell, data.home) === home)
            verify(shell.model.reviewTabTarget === target)
        }
        function cleanup() {
            testHooks.setHomeSessionSize(-1)
        }

        function test_pagesOfTheTable_data() {
            return [
                {tag: "pending screen", page: {key: "1", screen: "ProgressScreen", location: "/progress/graph", kind: "fade"}, name: "pendingLocation"},
                {tag: "not found", page: {key: "2", screen: "NotFound", location: "/card/abc", kind: "fade"}, name: "notFoundLocation"},
            ]
        }
        // However long, the location takes one line, shortened in its middle.
        function test_longUnknownLocationTakesOneLine() {
            const location = "/explore/card/new?word=" + "x".repeat(3000) + "&end=1"
            const page = createTemporaryObject(routeComponent, scene,
                {width: 390, height: 844, page: {key: "3", screen: "NotFound", location: location, kind: "fade"}, pageKey: "3"})
            tryVerify(function() { return findNamed(page, "notFoundLocation") !== null })
            const label = findNamed(page, "notFoundLocation")
            compare(label.text, location)
            compare(label.lineCount, 1)
            verify(label.truncated)
            verify(label.width <= 390)
            verify(label.height < 2 * label.lineHeight)
        }

        function test_pagesOfTheTable(data) {
            const page = createTemporaryObject(routeComponent, scene, {width: 390, height: 844, page: data.page, pageKey: data.page.key})
            tryVerify(function() { return findNamed(page, data.name) !== null })
            compare(findNamed(page, data.name).text, data.page.location)
        }
    }
}
