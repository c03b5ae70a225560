import QtQuick
import QtTest
import Tolva

// How screens look at the largest text size and on this platform: nothing cut off, no piece of
// another platform, icons drawn sharp.
Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: settingsComponent
        SettingsScreen { width: 390; height: 844 }
    }
    Component {
        id: sessionComponent
        LearnSessionScreen { width: 390; height: 844 }
    }
    Component {
        id: onboardingComponent
        OnboardingScreen { width: 390; height: 844 }
    }
    Component {
        id: iconComponent
        Item {
            width: 24
            height: 24
            property alias icon: icon
            property alias color: icon.color
            TolvaIcon { id: icon; anchors.fill: parent; asset: "qrc:/assets/icons/close.svg"; size: 24 }
        }
    }
    Component {
        id: stretchedIconComponent
        Item {
            width: 36
            height: 36
            property alias icon: icon
            TolvaIcon { id: icon; anchors.fill: parent; asset: "qrc:/assets/icons/close.svg"; size: 24; color: TolvaTheme.current.onSurface }
        }
    }

    TestCase {
        name: "Looks"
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
        // The box of `item` in the scene.
        function boxOf(item) {
            return item.mapToItem(scene, 0, 0, item.width, item.height)
        }
        function inside(box, outer) {
            return box.x >= outer.x - 0.5 && box.y >= outer.y - 0.5 && box.x + box.width <= outer.x + outer.width + 0.5
                && box.y + box.height <= outer.y + outer.height + 0.5
        }

        function cleanup() {
            TolvaTheme.textScale = 1
            TolvaTheme.darkMode = false
            testHooks.restoreContainer()
        }

        // The wizard shows the light theme in dark mode too, and the dark one comes back after it.
        function test_onboardingIsLightInDarkMode() {
            TolvaTheme.darkMode = true
            verify(TolvaTheme.current.isDark)
            const screen = createTemporaryObject(onboardingComponent, scene)
            verify(!TolvaTheme.current.isDark, "the wizard follows the dark-mode setting")
            screen.destroy()
            tryVerify(() => TolvaTheme.current.isDark)
        }

        // The account's e-mail shows whole, over as many lines as it needs, and the account's
        // buttons stay inside their card.
        function test_settingsAccountAtTheLargestTextSize() {
            TolvaTheme.textScale = 2
            verify(testHooks.useSeededCourse(), "a seeded course")
            testHooks.useScreenContainer("dominique.verhaegen-lacroix@example.org", false)
            const screen = createTemporaryObject(settingsComponent, scene)
            tryVerify(() => findNamed(screen, "accountEmailText") !== null && findNamed(screen, "accountEmailText").text !== "")
            const email = findNamed(screen, "accountEmailText")
            // It breaks between the address's parts (at the zero-width spaces), not inside one.
            compare(email.text.replace(/\u200B/g, ""), "dominique.verhaegen-lacroix@example.org")
            compare(email.Accessible.name, "dominique.verhaegen-lacroix@example.org")
            verify(email.wrapMode !== Text.WrapAnywhere, "the e-mail breaks inside a word")
            verify(!email.truncated, "the e-mail is cut")
            verify(email.contentWidth <= email.width + 0.5)
            const card = email.parent.parent
            for (const name of ["syncNowButton", "signOutButton", "requestDeletionButton"]) {
                const button = findNamed(screen, name)
                verify(button, name)
                verify(inside(boxOf(button), boxOf(card)), name + " leaves its card")
            }
        }

        // At the largest text size a session's title keeps its count (on a second line rather
        // than cut: "Listen and repe…"), and the labels of the card's buttons show whole
        // ("Repeat and rec…").
        function test_sessionAtTheLargestTextSize_data() {
            return [
                {tag: "listen and repeat", mode: "listenRepeat"},
                {tag: "check", mode: "learnNewCards"},
                {tag: "review", mode: "review"},
                {tag: "writing", mode: "write"},
            ]
        }
        function test_sessionAtTheLargestTextSize(data) {
            TolvaTheme.textScale = 2
            verify(testHooks.useSeededCourse(), "a seeded course")
            testHooks.useScreenContainer("", false)
            const screen = createTemporaryObject(sessionComponent, scene, {page: {args: {mode: data.mode}}})
            tryVerify(() => findNamed(screen, "flipCardButton") !== null, 10000, "a card shows")
            wait(500)
            const title = findNamed(screen, "learnTitle")
            verify(/\(\d+(\/\d+)?\)$/.test(title.text), "the title has the count: " + title.text)
            verify(inside(boxOf(title), boxOf(title.parent)), "the title leaves its bar")
            const labels = [title]
            const walk = (item, inControl) => {
                if (!item.visible)
                    return
                const control = inControl || item.Accessible.role === Accessible.Button
                if (control && item.truncated !== undefined && item.text !== "")
                    labels.push(item)
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i], control)
            }
            walk(screen, false)
            verify(labels.length > 1, "the card has buttons with labels")
            const cut = labels.filter(label => label.truncated).map(label => label.text)
            compare(cut.join(" | "), "", "texts cut")
        }

        // Every page of the wizard shows its buttons whole in the window, its content scrolling
        // above them when it is taller than the room left.
        function test_onboardingButtonsAtTheLargestTextSize_data() {
            // The pages with buttons under their content (the others go on when an answer is
            // tapped, and the account page is a form).
            return [0, 3, 6, 7].map(page => ({tag: "page " + page, page: page}))
        }
        function test_onboardingButtonsAtTheLargestTextSize(data) {
            TolvaTheme.textScale = 2
            testHooks.useScreenContainer("", false)
            const screen = createTemporaryObject(onboardingComponent, scene)
            screen.model.showPreview(data.page, 0, "")
            const pager = findNamed(screen, "onboardingPager")
            let footer = null
            tryVerify(() => {
                footer = null
                const strip = pager.children[0]
                for (let i = 0; i < strip.children.length; ++i) {
                    const loader = strip.children[i]
                    if (loader.item && Math.abs(boxOf(loader).x) < 1)
                        footer = findNamed(loader.item, "onboardingFooter") || loader.item
                }
                return footer !== null && footer.objectName === "onboardingFooter" && footer.children.length > 0
            }, 5000, "the page's buttons")
            const room = boxOf(pager)
            for (let i = 0; i < footer.children.length; ++i) {
                const button = footer.children[i]
                if (button.visible)
                    verify(inside(boxOf(button), room), (button.objectName || "button " + i) + " is cut off")
            }
        }

        // This desktop shows notifications without asking: no picture of a phone's prompt.
        function test_noPictureOfAPermissionPrompt() {
            testHooks.useScreenContainer("", false)
            const screen = createTemporaryObject(onboardingComponent, scene)
            compare(screen.model.permissionPromptShown, false)
            screen.model.showPreview(8, 2, "")
            tryVerify(() => findNamed(screen, "onboardingNotifications") !== null)
            compare(findNamed(screen, "onboardingNotifMock"), null)
        }

        // A layout that stretches an icon (a button's content) does not stretch its picture.
        function test_aStretchedIconKeepsItsSize() {
            const holder = createTemporaryObject(stretchedIconComponent, scene)
            const picture = holder.icon.children[0]
            compare(picture.width, 24)
            compare(picture.height, 24)
            compare(picture.sourceSize.width, Math.ceil(24 * Screen.devicePixelRatio))
        }

        // An icon that no screen read before is read off the window's thread: its item is made
        // without waiting for the picture, which comes later in its colour.
        function test_aNewIconIsReadOffTheWindowsThread() {
            const holder = createTemporaryObject(iconComponent, scene, {color: "#123457"})
            const picture = holder.icon.children[0]
            compare(picture.status, Image.Loading)
            tryCompare(picture, "status", Image.Ready)
            const image = grabImage(holder)
            const middle = image.pixel(holder.width / 2, holder.height / 2)
            verify(Qt.colorEqual(middle, "#123457"), `the middle of the cross is ${middle}`)
        }
    }
}
