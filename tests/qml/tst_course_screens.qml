import QtQuick
import QtTest
import Tolva

// The browsing, progress and hub screens over a seeded course (testHooks.useSeededCourse: the
// shipped content, 100 cards learnt, 20 to learn, two weeks of statistics): each screen shows
// its course and its main control does what it says.
Item {
    id: scene
    width: 390
    height: 844

    Component { id: exploreComponent; ExploreScreen { width: 390; height: 844 } }
    Component { id: searchComponent; SearchScreen { width: 390; height: 844 } }
    Component { id: cardComponent; CardDetailScreen { width: 390; height: 844 } }
    Component { id: stackComponent; LearningStackScreen { width: 390; height: 844 } }
    Component { id: dialogListComponent; DialogListScreen { width: 390; height: 844 } }
    Component { id: handsFreeComponent; HandsFreeScreen { width: 390; height: 844 } }
    Component { id: cardFormComponent; UserCardFormScreen { width: 390; height: 844 } }
    Component { id: progressComponent; ProgressScreen { width: 390; height: 844 } }
    Component { id: homeComponent; HomeScreen { width: 390; height: 844 } }
    Component { id: bonusComponent; BonusScreen { width: 390; height: 844 } }
    Component { id: certificateComponent; CertificateScreen { width: 390; height: 844 } }
    Component { id: gameCenterComponent; GameCenterScreen { width: 390; height: 844 } }
    Component { id: plusHubComponent; PlusHubScreen { width: 390; height: 844 } }
    Component { id: statGraphComponent; StatGraphScreen { width: 390; height: 844 } }
    Component { id: dialogComponent; DialogScreen { width: 390; height: 844 } }
    Component { id: routerComponent; RouterModel {} }
    Component {
        id: switchComponent
        Item {
            width: 390
            height: 844
            property alias button: below
            property alias overlay: overlay
            TolvaButton { id: below; objectName: "below"; label: "below"; width: 200; action: function() {} }
            LanguageSwitchOverlay { id: overlay }
        }
    }

    TestCase {
        name: "CourseScreens"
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
        // The visible item named `name`, once it is there.
        function waitFor(screen, name) {
            tryVerify(() => findNamed(screen, name) !== null, 5000, name)
            return findNamed(screen, name)
        }
        // Whether `item` and its ancestors are fully shown (an entering item fades in).
        function shownWhole(item) {
            for (let p = item; p; p = p.parent) {
                if (p.opacity < 0.99)
                    return false
            }
            return true
        }
        // Scrolls the enclosing list until `item` is inside the window, then taps it once it
        // has entered.
        function tap(item) {
            tryVerify(() => shownWhole(item), 5000, item.objectName + " has entered")
            let flick = item.parent
            while (flick && typeof flick.contentY !== "number")
                flick = flick.parent
            const inWindow = () => {
                const b = item.mapToItem(null, 0, 0, item.width, item.height)
                return b.y + b.height / 2 > 0 && b.y + b.height / 2 < scene.height
            }
            if (flick && !inWindow()) {
                waitForItemPolished(item.parent)
                const y = item.mapToItem(flick.contentItem, 0, 0).y
                flick.contentY = Math.max(0, Math.min(y - 100, flick.contentHeight - flick.height))
            }
            const box = item.mapToItem(null, 0, 0, item.width, item.height)
            verify(box.y + box.height / 2 > 0 && box.y + box.height / 2 < scene.height, item.objectName + " is in the window")
            mouseClick(item)
        }
        function typeInto(field, text) {
            const input = field.input ? field.input : field
            input.forceActiveFocus()
            input.selectAll()
            keyClick(Qt.Key_Delete)
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }
        // `prepare`, when given, sets the container up before the screen is made.
        function open(component, properties, prepare) {
            verify(testHooks.useSeededCourse(), "a seeded course")
            testHooks.useScreenContainer("", false)
            // The coach marks of a first visit would cover the controls.
            testHooks.markTutorialsSeen(["explore", "explore_card_details", "home", "home_next_step"])
            if (prepare)
                prepare()
            const screen = createTemporaryObject(component, scene, properties || {})
            verify(screen !== null)
            return screen
        }
        function waitForLocation(prefix) {
            tryVerify(() => testHooks.routerLocation().startsWith(prefix), 5000,
                      "at " + testHooks.routerLocation() + ", not " + prefix)
        }

        function cleanup() {
            testHooks.restoreContainer()
        }

        // The explore tab lists the course's categories; a category opens its page.
        function test_exploreOpensACategory() {
            const screen = open(exploreComponent)
            tap(waitFor(screen, "exploreCategory_0"))
            waitForLocation("/explore/cat/")
        }

        // A word of the course finds its cards; a result opens the card's page.
        function test_searchFindsAndOpensACard() {
            const screen = open(searchComponent)
            const word = testHooks.courseQuery("SELECT original FROM card WHERE id = " + testHooks.seededCard(0))
            typeInto(waitFor(screen, "searchField"), word)
            keyClick(Qt.Key_Return)
            tap(waitFor(screen, "searchResult_0"))
            waitForLocation("/explore/card/")
        }

        // The card page shows the card's words; its heart keeps the card as a favourite.
        function test_cardPageFavourite() {
            const card = testHooks.seededCard(5)
            const screen = open(cardComponent, {page: {args: {cardId: card}, location: "/explore/card/" + card}})
            tryVerify(() => findNamed(screen, "cardOriginal") !== null && findNamed(screen, "cardOriginal").html.length > 0)
            compare(testHooks.courseQuery("SELECT favourite FROM card_stat WHERE card_id = " + card), 0)
            tap(waitFor(screen, "cardFavourite"))
            tryVerify(() => testHooks.courseQuery("SELECT favourite FROM card_stat WHERE card_id = " + card) === 1)
        }

        // A lesson opens as the lesson screen: its title at the top of the list, over its blocks.
        function test_lessonShowsItsTitleOverItsBlocks() {
            verify(testHooks.useSeededCourse())
            const lesson = testHooks.courseQuery("SELECT id FROM card WHERE typeCard IN ('PAGE', 'PAGE_FULL') ORDER BY id LIMIT 1")
            const screen = open(cardComponent, {page: {args: {cardId: lesson}, location: "/explore/card/" + lesson}})
            const list = waitFor(screen, "lessonList")
            const title = waitFor(screen, "lessonTitle")
            compare(title.text, screen.model.lessonTitle)
            tryVerify(() => list.count > 0, 5000, "the blocks")
            const at = title.mapToItem(list, 0, 0)
            verify(at.y >= 0 && at.y < 60, "the title at the list's top: " + at.y)
            verify(at.x >= 0 && at.x + title.width <= list.width)
        }

        // The dialogues of the course are listed; one opens its steps.
        function test_dialogueListOpensADialogue() {
            const screen = open(dialogListComponent)
            tap(waitFor(screen, "dialogRow_0"))
            waitForLocation("/dialogs/")
        }

        // The list's back arrow shows only while the router has a page to go back to, and it
        // takes the learner there.
        function test_dialogueListBackFollowsTheRouter() {
            const screen = open(dialogListComponent)
            const router = createTemporaryObject(routerComponent, scene)
            router.go("/dialogs")
            waitForLocation("/dialogs")
            waitFor(screen, "dialogRow_0")
            verify(findNamed(screen, "appBarBack") === null, "the tab's first page has no way back")
            router.go("/")
            router.push("/dialogs")
            waitForLocation("/dialogs")
            tap(waitFor(screen, "appBarBack"))
            tryVerify(() => testHooks.routerLocation() === "/", 5000, testHooks.routerLocation())
            verify(findNamed(screen, "appBarBack") === null, "nothing to go back to any more")
        }

        // The hands-free screen opens on its settings; a tile chooses the cards to play.
        function test_handsFreeChoosesTheCards() {
            const screen = open(handsFreeComponent)
            waitFor(screen, "handsFreeMain")
            waitFor(screen, "handsFreeSettings")
            const before = screen.model.cardMode
            const modes = ["learnt", "favourite", "newCards"]
            let other = null
            for (let i = 0; i < modes.length && !other; ++i) {
                if (modes[i] !== before)
                    other = findNamed(screen, "cardMode_" + modes[i])
            }
            verify(other !== null, "another choice than " + before)
            tap(other)
            tryVerify(() => screen.model.cardMode !== before, 5000)
        }

        // A card written in the form is saved into the course.
        function test_cardFormSavesACard() {
            const screen = open(cardFormComponent, {page: {args: {}, location: "/user-card"}})
            const before = testHooks.courseQuery("SELECT COUNT(*) FROM user_card")
            typeInto(waitFor(screen, "userCardWord"), "lighthouse")
            typeInto(waitFor(screen, "userCardTranslation"), "phare")
            tap(waitFor(screen, "userCardSave"))
            tryVerify(() => testHooks.courseQuery("SELECT COUNT(*) FROM user_card") === before + 1, 5000)
        }

        // The new category's dialog takes the keyboard in its field, which a screen reader names
        // by the dialog's title; Enter there saves the category.
        function test_cardFormNewCategoryByKeyboard() {
            const screen = open(cardFormComponent, {page: {args: {}, location: "/user-card"}})
            const before = testHooks.courseQuery("SELECT COUNT(*) FROM user_category")
            tap(waitFor(screen, "userCardAddCategory"))
            const window = scene.Window.window
            tryVerify(() => window.activeFocusItem && window.activeFocusItem.parent
                             && window.activeFocusItem.parent.objectName === "userCardCategoryName")
            compare(testHooks.accessibleText(window.activeFocusItem), Accessible.EditableText + ": " + Messages.texts.addNewCategory)
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_Return)
            tryVerify(() => testHooks.courseQuery("SELECT COUNT(*) FROM user_category") === before + 1, 5000)
        }

        // The progress tab shows the learnt cards; the chart tile opens the chart.
        function test_progressShowsTheCourseAndOpensTheChart() {
            const screen = open(progressComponent)
            waitFor(screen, "knownCard")
            tap(waitFor(screen, "graphTile"))
            waitForLocation("/progress/")
        }

        // The home's figures come from the course (the next-step home's strip or the classic
        // home's tiles, by the prototype flag); they open the progress tab.
        function test_homeOpensProgress_data() {
            return [
                {tag: "next step", nextStep: true, figures: "progressStrip", other: "homeKnownTile"},
                {tag: "classic", nextStep: false, figures: "homeKnownTile", other: "progressStrip"},
            ]
        }
        function test_homeOpensProgress(data) {
            const screen = open(homeComponent, {}, () => testHooks.setHomeNextStep(data.nextStep))
            const figures = waitFor(screen, data.figures)
            verify(findNamed(screen, data.other) === null, "only the " + data.tag + " home")
            tap(figures)
            waitForLocation("/progress")
        }

        // The bonus screen lists the course's packs (the shipped courses have some); its search
        // action opens the search.
        function test_bonusSearch() {
            const screen = open(bonusComponent)
            waitFor(screen, "bonusPack_0")
            verify(findNamed(screen, "bonusEmpty") === null)
            tap(waitFor(screen, "bonusSearch"))
            waitForLocation("/explore/search")
        }

        // The name for the certificate is kept in the course of a signed-in learner.
        function test_certificateKeepsTheName() {
            verify(testHooks.useSeededCourse())
            testHooks.useScreenContainer("ana@x.fr", false)
            const screen = createTemporaryObject(certificateComponent, scene)
            typeInto(waitFor(screen, "certificateNameField"), "Ana Lima")
            tap(waitFor(screen, "certificateSaveButton"))
            tryVerify(() => findNamed(scene.Window.contentItem, "confirmButton") !== null, 5000, "the name is confirmed first")
            mouseClick(findNamed(scene.Window.contentItem, "confirmButton"))
            tryVerify(() => testHooks.courseQuery("SELECT value FROM user_variable WHERE name = 'fullname'") === "Ana Lima", 5000)
        }

        // Nothing reported yet: the game service's page says so; its back control leaves it.
        function test_gameServicePage() {
            const screen = open(gameCenterComponent)
            const router = createTemporaryObject(routerComponent, scene)
            router.push("/progress/game-center")
            tryVerify(() => testHooks.routerLocation() !== "/", 5000)
            const shown = testHooks.routerLocation()
            waitFor(screen, "gameCenterEmpty")
            tap(waitFor(screen, "appBarBack"))
            tryVerify(() => testHooks.routerLocation() !== shown, 5000, testHooks.routerLocation())
        }

        // The tab's banner heads the list of categories.
        function test_exploreBannerHeadsTheCategories() {
            const screen = open(exploreComponent)
            const first = waitFor(screen, "exploreCategory_0")
            const banner = waitFor(screen, "exploreChatBanner")
            verify(banner.height > 0)
            verify(banner.mapToItem(null, 0, 0).y + banner.height <= first.mapToItem(null, 0, 0).y)
        }

        // A search says when it found nothing; under the results, or alone, come the invitation
        // to make a card of the query and the lookup links.
        function test_searchShowsItsHeaderAndFooter_data() {
            return [
                {tag: "found", found: true},
                {tag: "nothing", found: false},
            ]
        }
        function test_searchShowsItsHeaderAndFooter(data) {
            const screen = open(searchComponent)
            const word = data.found ? testHooks.courseQuery("SELECT original FROM card WHERE id = " + testHooks.seededCard(0)) : "zqxjvw"
            typeInto(waitFor(screen, "searchField"), word)
            keyClick(Qt.Key_Return)
            const create = waitFor(screen, "searchCreateCard")
            waitFor(screen, "searchLink_0")
            if (data.found) {
                const result = waitFor(screen, "searchResult_0")
                verify(findNamed(screen, "searchNoResult") === null, "no 'nothing found' over results")
                verify(result.mapToItem(null, 0, 0).y < create.mapToItem(null, 0, 0).y, "the invitation is under the results")
                // Tab too reaches the found cards before the invitation under them.
                const within = (item, holder) => {
                    for (let p = item; p; p = p.parent) {
                        if (p === holder)
                            return true
                    }
                    return false
                }
                findNamed(screen, "searchField").input.forceActiveFocus()
                let reachedResult = false
                for (let i = 0; i < 80 && !within(scene.Window.activeFocusItem, create); ++i) {
                    keyClick(Qt.Key_Tab)
                    reachedResult = reachedResult || within(scene.Window.activeFocusItem, result)
                }
                verify(within(scene.Window.activeFocusItem, create), "Tab reaches the invitation")
                verify(reachedResult, "Tab reaches a found card first")
            } else {
                const none = waitFor(screen, "searchNoResult")
                verify(none.mapToItem(null, 0, 0).y < create.mapToItem(null, 0, 0).y)
                verify(findNamed(screen, "searchResult_0") === null)
            }
        }

        // Tab goes through every control of each screen; each one it reaches tells a screen
        // reader its role and name.
        function test_tabReachesNamedControls_data() {
            return [
                {tag: "explore", component: exploreComponent, least: 4, ready: "exploreCategory_0"},
                {tag: "search", component: searchComponent, least: 2, ready: "searchField"},
                {tag: "card", component: cardComponent, least: 3, cardPage: true, ready: "cardFavourite"},
                {tag: "stack", component: stackComponent, least: 8, ready: "moreCardsButton"},
                {tag: "dialogues", component: dialogListComponent, least: 1, ready: "dialogRow_0"},
                {tag: "handsFree", component: handsFreeComponent, least: 3, ready: "handsFreeMain"},
                {tag: "cardForm", component: cardFormComponent, least: 4, page: {args: {}, location: "/user-card"}, ready: "userCardSave"},
                {tag: "progress", component: progressComponent, least: 5, ready: "graphTile"},
                {tag: "home", component: homeComponent, least: 2, ready: "homeScreen"},
                {tag: "bonus", component: bonusComponent, least: 2, ready: "bonusSearch"},
                {tag: "certificate", component: certificateComponent, least: 2, ready: "certificateConnectButton"},
                {tag: "gameService", component: gameCenterComponent, least: 1, ready: "gameCenterEmpty"},
                {tag: "more", component: plusHubComponent, least: 5, ready: "plusSearch"},
                {tag: "chart", component: statGraphComponent, least: 2, ready: "progressChart"},
                {tag: "dialogueCards", component: dialogComponent, least: 4, dialogue: true, ready: "dialogChatRow_0"},
            ]
        }
        function test_tabReachesNamedControls(data) {
            // The seeded cards are the same in every seeded course.
            verify(testHooks.useSeededCourse())
            const card = testHooks.seededCard(5)
            const dialogue = data.dialogue ? testHooks.courseQuery("SELECT category FROM card WHERE category LIKE 'dialog_%' LIMIT 1") : ""
            const page = data.cardPage ? {args: {cardId: card}, location: "/explore/card/" + card}
                       : data.dialogue ? {args: {dialogId: dialogue, step: "chooseCard"}, location: "/dialogs/" + dialogue + "/play/chooseCard"}
                                       : data.page
            const screen = open(data.component, page ? {page: page} : {})
            waitFor(screen, data.ready)
            screen.forceActiveFocus()
            const window = scene.Window.window
            const reached = []
            for (let i = 0; i < 80; ++i) {
                keyClick(Qt.Key_Tab)
                const item = window.activeFocusItem
                if (!item || reached.indexOf(item) >= 0)
                    break
                reached.push(item)
                const heard = testHooks.accessibleText(item)
                const name = heard.substring(heard.indexOf(": ") + 2)
                verify(name.trim() !== "", "focus " + (i + 1) + " (" + item + ", " + item.objectName + ") has no accessible name: " + heard)
                verify(!heard.startsWith("0:"), "focus " + (i + 1) + " (" + item + ") has no role")
            }
            verify(reached.length >= data.least, reached.length + " controls reached by Tab")
        }

        // The chart's moment is chosen with the keyboard too: the focus shows the last day,
        // Left and Right move from day to day.
        function test_chartMomentByKeyboard() {
            const screen = open(statGraphComponent)
            const chart = waitFor(screen, "progressChart")
            const tooltip = findNamed(chart, "chartTooltip")
            verify(tooltip === null, "no moment before the focus")
            screen.forceActiveFocus()
            for (let i = 0; i < 5 && !chart.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(chart.activeFocus, "Tab reaches the chart")
            const points = chart.model.knownPoints.length
            compare(chart.keyIndex, points - 1)
            const last = waitFor(chart, "chartTooltip").children[0].text
            verify(last !== "")
            keyClick(Qt.Key_Left)
            compare(chart.keyIndex, points - 2)
            const before = findNamed(chart, "chartTooltip").children[0].text
            verify(before !== last, before)
            verify(testHooks.accessibleText(chart).endsWith(before), testHooks.accessibleText(chart))
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            compare(chart.keyIndex, points - 1, "the last day stays the last")
            compare(findNamed(chart, "chartTooltip").children[0].text, last)
            keyClick(Qt.Key_Home)
            compare(chart.keyIndex, 0)
            keyClick(Qt.Key_Tab)
            verify(findNamed(chart, "chartTooltip") === null, "the moment hides with the focus")
        }

        // A sheet opened from the keyboard is closed from it: Tab reaches its close cross,
        // which is named, Enter closes the sheet and the focus goes back to its opener.
        function test_sheetClosesByKeyboard() {
            const screen = open(progressComponent)
            const button = waitFor(screen, "moreInfoButton")
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            const overlay = scene.Window.contentItem
            const close = waitFor(overlay, "moreInfoClose")
            const window = scene.Window.window
            for (let i = 0; i < 5 && window.activeFocusItem !== close; ++i)
                keyClick(Qt.Key_Tab)
            compare(window.activeFocusItem, close, "Tab reaches the close cross")
            verify(testHooks.accessibleText(close).endsWith(": " + Messages.texts.close), testHooks.accessibleText(close))
            keyClick(Qt.Key_Return)
            tryVerify(() => findNamed(overlay, "moreInfoClose") === null, 5000, "the sheet has closed")
            tryVerify(() => button.activeFocus, 5000, "the focus is back on the button that opened it")
        }

        // While a language switch runs, its overlay holds the keyboard (Tab does not reach the
        // screen under it) and reads as a progress bar; the focus comes back afterwards.
        function test_switchOverlayHoldsTheKeyboard() {
            testHooks.useScreenContainer("", false)
            const page = createTemporaryObject(switchComponent, scene)
            page.button.forceActiveFocus()
            page.overlay.model.showPreview(true, 0.4)
            tryVerify(() => page.overlay.visible && page.overlay.activeFocus)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
            verify(page.overlay.activeFocus, "Tab stays on the overlay")
            verify(!page.button.activeFocus)
            verify(testHooks.accessibleText(page.overlay).endsWith(": " + Messages.texts.loading), testHooks.accessibleText(page.overlay))
            page.overlay.model.showPreview(false, -1)
            tryVerify(() => !page.overlay.visible && page.button.activeFocus, 5000, "the focus is back")
        }

        // The More hub opens what its tiles name.
        function test_moreHubOpensSearch() {
            const screen = open(plusHubComponent)
            tap(waitFor(screen, "plusSearch"))
            waitForLocation("/explore/search")
        }
    }
}
