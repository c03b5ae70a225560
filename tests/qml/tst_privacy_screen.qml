import QtQuick
import QtTest
import Tolva

// The consent screen over a container of its own (testHooks.useScreenContainer): what its
// buttons and switches save as the learner's choice.
Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: screenComponent
        PrivacyScreen { width: 390; height: 844 }
    }

    TestCase {
        name: "PrivacyScreen"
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
        function findText(item, text) {
            if (!item)
                return null
            if (item.visible && item.text === text)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findText(children[i], text)
                if (found)
                    return found
            }
            return null
        }
        function openScreen(trackingAllowed) {
            testHooks.useScreenContainer("", trackingAllowed)
            const screen = createTemporaryObject(screenComponent, scene)
            tryVerify(() => findNamed(screen, "privacyAcceptAll") !== null)
            return screen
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

        function cleanup() {
            testHooks.restoreContainer()
        }

        // Accepting gives what tracking allows; declining gives nothing. The advertising
        // purposes are described only when tracking is allowed.
        function test_acceptOrDecline_data() {
            return [
                {tag: "accept, tracking allowed", tracking: true, button: "privacyAcceptAll",
                 choice: {statistics: true, adMeasurement: true, adPersonalization: true}},
                {tag: "accept, tracking refused", tracking: false, button: "privacyAcceptAll",
                 choice: {statistics: true, adMeasurement: false, adPersonalization: false}},
                {tag: "decline, tracking allowed", tracking: true, button: "privacyDeclineAll",
                 choice: {statistics: false, adMeasurement: false, adPersonalization: false}},
            ]
        }
        function test_acceptOrDecline(data) {
            const screen = openScreen(data.tracking)
            compare(findText(screen, Messages.texts.privacyAdMeasurementTitle) !== null, data.tracking)
            compare(testHooks.privacyChoice(), null)
            tapInList(screen, findNamed(screen, data.button))
            tryVerify(() => testHooks.privacyChoice() !== null)
            compare(testHooks.privacyChoice(), data.choice)
        }

        // Customising swaps the three buttons for the switches, all off; only the switches
        // turned on are saved, and the advertising ones exist only when tracking is allowed.
        function test_customChoice_data() {
            return [
                {tag: "tracking allowed", tracking: true, turnOn: ["statistics", "adPersonalization"],
                 choice: {statistics: true, adMeasurement: false, adPersonalization: true}},
                {tag: "turned on then off", tracking: true, turnOn: ["adMeasurement", "adMeasurement"],
                 choice: {statistics: false, adMeasurement: false, adPersonalization: false}},
                {tag: "tracking refused", tracking: false, turnOn: ["statistics"],
                 choice: {statistics: true, adMeasurement: false, adPersonalization: false}},
            ]
        }
        function test_customChoice(data) {
            const screen = openScreen(data.tracking)
            tapInList(screen, findNamed(screen, "privacyCustomize"))
            tryVerify(() => findNamed(screen, "privacySwitches") !== null)
            verify(findNamed(screen, "privacyAcceptAll") === null)
            verify(findNamed(screen, "privacyDeclineAll") === null)
            compare(findNamed(screen, "privacySwitch_adMeasurement") !== null, data.tracking)
            for (const flag of ["statistics", "adMeasurement", "adPersonalization"]) {
                const toggle = findNamed(screen, "privacySwitch_" + flag)
                if (toggle)
                    verify(!toggle.checked, flag + " starts off")
            }
            for (const flag of data.turnOn)
                tapInList(screen, findNamed(screen, "privacySwitch_" + flag))
            compare(testHooks.privacyChoice(), null, "nothing saved before the button")
            tapInList(screen, findNamed(screen, "privacySave"))
            tryVerify(() => testHooks.privacyChoice() !== null)
            compare(testHooks.privacyChoice(), data.choice)
        }

        // The policy link opens the privacy page outside and saves nothing.
        function test_policyLinkOpensOutside() {
            testHooks.recordOpenedUrls()
            const screen = openScreen(false)
            tapInList(screen, findNamed(screen, "privacyPolicyButton"))
            tryVerify(() => testHooks.openedUrls().length === 1)
            verify(testHooks.openedUrls()[0].startsWith("https://"), testHooks.openedUrls()[0])
            compare(testHooks.privacyChoice(), null)
        }
    }
}
