import QtQuick
import QtTest
import Tolva

// The about screen and the administration screen over a container of their own
// (testHooks.useScreenContainer): what their rows open, the hidden unlock, the tools' results.
Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: aboutComponent
        AboutScreen { width: 390; height: 844 }
    }
    Component {
        id: adminComponent
        AdminSettingsScreen { width: 390; height: 844 }
    }

    TestCase {
        name: "AboutScreens"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name && item.visible)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findNamed(children[i], name)
                if (found)
                    return found
            }
            return null
        }
        // Scrolls the screen's list until `item` is inside the window, then taps it.
        function tapInList(screen, item) {
            let flick = item.parent
            while (flick && typeof flick.contentY !== "number")
                flick = flick.parent
            waitForItemPolished(item.parent)
            const y = item.mapToItem(flick.contentItem, 0, 0).y
            flick.contentY = Math.max(0, Math.min(y - 100, flick.contentHeight - flick.height))
            // Wholly across the window, its middle within its height.
            const box = item.mapToItem(null, 0, 0, item.width, item.height)
            verify(box.x >= 0 && box.x + box.width <= scene.width, item.objectName + " runs off the edge")
            verify(box.y + box.height / 2 > 0 && box.y + box.height / 2 < scene.height, item.objectName + " is in the window")
            mouseClick(item)
        }
        function open(component) {
            testHooks.useScreenContainer("ana@x.fr", false)
            const screen = createTemporaryObject(component, scene)
            waitForRendering(screen)
            return screen
        }

        function cleanup() {
            testHooks.restoreContainer()
        }

        // Each outside row opens its own https page.
        function test_rowsOpenTheirPages() {
            testHooks.recordOpenedUrls()
            const screen = open(aboutComponent)
            const rows = ["aboutWebsite", "aboutMicroblog", "aboutSocial", "aboutVideo", "aboutTerms", "aboutPrivacy"]
            for (let i = 0; i < rows.length; ++i) {
                tapInList(screen, findNamed(screen, rows[i]))
                tryVerify(() => testHooks.openedUrls().length === i + 1, 5000, rows[i])
            }
            const opened = testHooks.openedUrls()
            for (let i = 0; i < rows.length; ++i)
                verify(opened[i].startsWith("https://"), rows[i] + ": " + opened[i])
            compare(new Set(opened).size, rows.length, "one page per row: " + opened.join(" "))
            compare(testHooks.routerLocation(), "/")
        }

        // Seven taps on the version line show the administration tile, which opens its screen.
        function test_versionTapsUnlockTheAdministration() {
            const screen = open(aboutComponent)
            const version = findNamed(screen, "aboutVersion")
            for (let i = 0; i < 6; ++i)
                tapInList(screen, version)
            verify(findNamed(screen, "aboutAdminTile") === null, "six taps are not enough")
            tapInList(screen, version)
            tryVerify(() => findNamed(screen, "aboutAdminTile") !== null)
            tapInList(screen, findNamed(screen, "aboutAdminTile"))
            tryVerify(() => testHooks.routerLocation() === "/settings/admin", 5000, testHooks.routerLocation())
        }

        // A forced synchronisation of the saved account reports its result in the snack bar.
        function test_forcedSyncReportsItsResult_data() {
            return [
                {tag: "success", failCode: "", notice: "Sync OK — 2 envoyée(s), 0 reçue(s), 3 maj serveur."},
                {tag: "refused", failCode: "syncKoAuth", notice: "ÉCHEC sync : "},
            ]
        }
        function test_forcedSyncReportsItsResult(data) {
            const screen = open(adminComponent)
            testHooks.answerSyncWith(data.failCode, false)
            tapInList(screen, findNamed(screen, "adminForceSync"))
            compare(testHooks.syncRequests(), ["sync"])
            tryVerify(() => findNamed(screen, "adminSnack") !== null)
            const notice = findNamed(screen, "adminSnack").text
            verify(notice.startsWith(data.notice), notice)
        }

        // The bonus switch lifts the lock and puts it back.
        function test_bonusSwitch() {
            const screen = open(adminComponent)
            const toggle = findNamed(screen, "adminUnlockBonusSwitch")
            const before = screen.model.bonusUnlocked
            tapInList(screen, toggle)
            compare(screen.model.bonusUnlocked, !before)
            compare(toggle.checked, !before)
            tapInList(screen, toggle)
            compare(screen.model.bonusUnlocked, before)
            compare(toggle.checked, before)
        }
    }
}
