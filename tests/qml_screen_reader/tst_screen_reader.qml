import QtQuick
import QtTest
import Tolva

// What a screen reader gets of every screen: the application at each location of the route
// table (and the states a learner reaches from there: a turned card, a question, a sheet, each
// onboarding page), over a seeded course, at a phone's size and a wide window's. The walk reads
// the accessible interfaces that the AT-SPI bridge exposes (testHooks.screenReaderFaults): every
// shown text is a named static text, every control has the role of its kind and a name, a
// dialog is named, a password field is one and gives none of its text away.
Item {
    id: scene
    width: 1100
    height: 844

    Component { id: appComponent; TolvaApp {} }
    Component { id: privacyComponent; PrivacyScreen {} }
    Component { id: routerComponent; RouterModel {} }
    Component { id: flashcardComponent; LearnFlashcardBody { width: 390; height: 800; mode: "review"; standalone: true } }
    Component { id: writingComponent; WritingBody { width: 390; height: 800; standalone: true } }
    Component { id: listenComponent; ListenRepeatBody { width: 390; height: 800; standalone: true } }

    TestCase {
        name: "ScreenReader"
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
        function findAll(item, test) {
            let found = item && item.visible && test(item) ? [item] : []
            const children = (item && item.children) || []
            for (let i = 0; i < children.length; ++i)
                found = found.concat(findAll(children[i], test))
            return found
        }
        // A shown item of the window (pages, dialogs and sheets alike).
        function waitFor(name) {
            const top = scene.Window.contentItem
            for (let i = 0; i < 100 && findNamed(top, name) === null; ++i)
                wait(100)
            const found = findNamed(top, name)
            verify(found !== null, name + " is not shown at " + testHooks.routerLocation() + ", the screen reader reads:\n"
                   + testHooks.screenReaderTree(scene).join("\n"))
            return found
        }
        // Nothing comes in or goes any more: the walk reads the screen as it stays.
        function settle() {
            wait(600)
        }
        function expectHeard(what) {
            const faults = testHooks.screenReaderFaults(scene)
            // The whole tree in the log (a failure's message is cut short).
            if (faults.length > 0)
                console.log(what + ", the screen reader reads:\n" + testHooks.screenReaderTree(scene).join("\n"))
            verify(faults.length === 0, what + ":\n" + faults.join("\n"))
        }
        // The application over a fresh seeded course, its coach marks seen, at `location`.
        function openApp(location, w, h, email, seen) {
            verify(testHooks.useSeededCourse())
            testHooks.useScreenContainer(email || "", false)
            testHooks.markTutorialsSeen(["home", "home_next_step", "learning_steps", "explore", "explore_card_details"]
                                        .concat(seen || []))
            const app = createTemporaryObject(appComponent, scene, {width: w, height: h})
            verify(app !== null)
            const router = createTemporaryObject(routerComponent, scene)
            router.go(location)
            return router
        }

        function cleanup() {
            testHooks.recordScreenReaderShown(false)
            testHooks.recordScreenReaderSaid(null)
            testHooks.restoreContainer()
        }

        // Every route of the table, and the states reached from some of them: `steps` say what
        // the learner does before the walk ("tap:<name>", "type:<name>:<text>",
        // "onboarding:<page>:<step>[:<error>]").
        function test_everyScreenIsHeard_data() {
            const card = "%card%"
            const rows = [
                {tag: "home", location: "/", ready: "homeScreen"},
                {tag: "stack", location: "/stack", ready: "learningStackScreen"},
                {tag: "steps", location: "/stack/steps", ready: "stepRow_0"},
                {tag: "explore", location: "/explore", ready: "exploreCategory_0"},
                {tag: "search", location: "/explore/search", ready: "searchField"},
                {tag: "category", location: "/explore/cat/%category%", ready: "categoryScreen"},
                {tag: "category of categories", location: "/explore/cat/%theme%", ready: "categoryRing"},
                {tag: "new card", location: "/explore/card/new", ready: "userCardSave"},
                {tag: "card", location: "/explore/card/" + card, ready: "cardFavourite"},
                {tag: "card edit", location: "/explore/card/" + card + "/edit", ready: "userCardSave"},
                {tag: "progress", location: "/progress", ready: "graphTile"},
                {tag: "graph", location: "/progress/graph", ready: "progressChart"},
                {tag: "levels", location: "/progress/levels", ready: "statTile_0"},
                {tag: "categories", location: "/progress/categories", ready: "statTile_0"},
                {tag: "game service", location: "/progress/game-center", ready: "gameCenterEmpty"},
                {tag: "bonus", location: "/progress/bonus", ready: "bonusSearch"},
                {tag: "bonus pack", location: "/progress/bonus/bonus_130100", ready: "bonusDetailScreen"},
                {tag: "more", location: "/settings", ready: "plusSearch"},
                {tag: "settings", location: "/settings/preferences", ready: "settingsList"},
                {tag: "settings signed in", location: "/settings/preferences", ready: "openAccountButton", email: "learner@example.com"},
                {tag: "settings language list", location: "/settings/preferences", ready: "settingsList",
                 steps: ["tap:learningLanguageTile"], then: "languageSheetTitle"},
                {tag: "about", location: "/settings/about", ready: "aboutList"},
                {tag: "account", location: "/settings/account", ready: "accountSignInForm",
                 steps: ["type:accountPasswordField:s3cret-Word"]},
                {tag: "certificate", location: "/settings/certificate", ready: "certificateConnectButton"},
                {tag: "administration", location: "/settings/admin", ready: "adminSettingsScreen"},
                {tag: "dialogues", location: "/dialogs", ready: "dialogRow_0"},
                {tag: "dialogue folder", location: "/dialogs/container/190000", ready: "dialogRow_0"},
                {tag: "dialogue steps", location: "/dialogs/%dialogue%/steps/audio", ready: "dialogContinueButton"},
                {tag: "dialogue play", location: "/dialogs/%dialogue%/play/audio", ready: "dialogScreen"},
                {tag: "dialogue cards", location: "/dialogs/%dialogue%/play/chooseCard", ready: "dialogChatRow_0"},
                {tag: "hands-free", location: "/hands-free", ready: "handsFreeMain"},
                {tag: "privacy", screen: privacyComponent, ready: "privacyAcceptAll"},
                {tag: "objective", location: "/objective", ready: "objectiveChoiceScreen"},
                {tag: "top card", location: "/card/" + card, ready: "cardFavourite"},
                {tag: "top certificate", location: "/certificate", ready: "certificateConnectButton"},
                {tag: "review front", location: "/learn?mode=review", ready: "flipCardButton"},
                {tag: "review back", location: "/learn?mode=review", ready: "flipCardButton",
                 steps: ["tap:flipCardButton"], then: "btnGood"},
                {tag: "learn front", location: "/learn?mode=learnNewCards", ready: "flipCardButton"},
                {tag: "listen front", location: "/learn?mode=listen", ready: "listenTeacherButton"},
                {tag: "listen back", location: "/learn?mode=listen", ready: "flipCardButton",
                 steps: ["tap:flipCardButton"], then: "nextButton"},
                {tag: "writing front", location: "/learn?mode=write", ready: "writingPrompt"},
                {tag: "writing back", location: "/learn?mode=write", ready: "flipCardButton",
                 steps: ["tap:flipCardButton"], then: "verdictRight"},
                {tag: "learn question", location: "/learn?mode=learnNewCards", ready: "flipCardButton",
                 steps: ["tap:learnBackButton"], then: "confirmButton"},
                {tag: "learn help", location: "/learn?mode=learnNewCards", ready: "flipCardButton",
                 steps: ["tap:learnHelpButton"], then: "helpPageScroller"},
                {tag: "not found", location: "/nowhere", ready: "notFoundLocation"},
            ]
            for (let page = 0; page <= 7; ++page)
                rows.push({tag: "onboarding page " + page, location: "/onboarding", ready: "onboardingPager",
                           steps: ["onboarding:" + page + ":0"]})
            rows.push({tag: "onboarding sign-up form", location: "/onboarding", ready: "onboardingPager",
                       steps: ["onboarding:8:0", "type:onboardingPassword:s3cret-Word"], then: "onboardingAccountForm"})
            rows.push({tag: "onboarding sign-up error", location: "/onboarding", ready: "onboardingPager",
                       steps: ["onboarding:8:0:This e-mail address is already in use."], then: "onboardingFormError"})
            rows.push({tag: "onboarding sign-in", location: "/onboarding", ready: "onboardingPager",
                       steps: ["onboarding:8:1", "type:onboardingLoginPassword:s3cret-Word"]})
            rows.push({tag: "onboarding notifications", location: "/onboarding", ready: "onboardingPager",
                       steps: ["onboarding:8:2"]})
            rows.push({tag: "onboarding success", location: "/onboarding", ready: "onboardingPager",
                       steps: ["onboarding:8:3"]})
            const sized = []
            for (const size of testHooks.walkSizes()) {
                const [w, h] = size.split("x").map(Number)
                for (const row of rows)
                    sized.push(Object.assign({}, row, {tag: row.tag + " " + size, w: w, h: h}))
            }
            return sized.length > 0 ? sized : [{tag: "walked in another process", elsewhere: true}]
        }
        function test_everyScreenIsHeard(data) {
            if (data.elsewhere)
                skip("the sizes of this process are walked by another one")
            verify(testHooks.useSeededCourse())
            const card = testHooks.seededCard(5)
            const category = testHooks.courseQuery("SELECT category FROM card WHERE id = " + card)
            const dialogue = testHooks.courseQuery("SELECT id FROM category WHERE father_cat_id = '190000' ORDER BY id LIMIT 1")
            const theme = testHooks.courseQuery("SELECT father_cat_id FROM category WHERE id = '" + category + "'")
            const location = (data.location || "").replace("%card%", card).replace("%category%", category)
                .replace("%theme%", theme).replace("%dialogue%", dialogue)
            if (data.screen) {
                // A location the open launch gate of the test's container sends home.
                testHooks.useScreenContainer("", false)
                verify(createTemporaryObject(data.screen, scene, {width: data.w, height: data.h}) !== null)
            } else {
                openApp(location, data.w, data.h, data.email)
            }
            waitFor(data.ready)
            runSteps(data.steps)
            if (data.then)
                waitFor(data.then)
            settle()
            expectHeard(data.tag)
        }

        function runSteps(steps) {
            for (const step of steps || []) {
                const parts = step.split(":")
                if (parts[0] === "tap") {
                    const item = waitFor(parts[1])
                    tryVerify(() => item.enabled, 5000, parts[1] + " is enabled")
                    settle()
                    mouseClick(item)
                } else if (parts[0] === "type") {
                    const field = waitFor(parts[1])
                    field.input.forceActiveFocus()
                    for (const c of parts.slice(2).join(":"))
                        keyClick(c)
                } else if (parts[0] === "onboarding") {
                    const screen = waitFor("onboardingScreen")
                    screen.model.showPreview(parseInt(parts[1]), parseInt(parts[2]), parts.slice(3).join(":"))
                } else if (parts[0] === "turnUntil") {
                    // The session's cards come in an order of their own: cards are turned and
                    // answered until one shows the item.
                    let shown = false
                    for (let n = 0; n < 10 && !shown; ++n) {
                        runSteps(["tap:flipCardButton"])
                        const good = waitFor("btnGood")
                        settle()
                        shown = findNamed(scene.Window.contentItem, parts[1]) !== null
                        if (!shown) {
                            mouseClick(good)
                            tryVerify(() => findNamed(scene.Window.contentItem, "btnGood") === null, 5000, "the next card comes")
                        }
                    }
                    verify(shown, "no card of the session shows " + parts[1])
                }
            }
        }

        // Each control reads as its kind, named by what it does or sets, with its state; a
        // password field hides what was typed.
        function test_controlsReadAsTheirKind_data() {
            return [
                {tag: "kit button", location: "/learn?mode=review", ready: "flipCardButton", item: "flipCardButton",
                 inner: true, role: "Button", name: "Show the answer"},
                {tag: "newsletter check box", location: "/onboarding", ready: "onboardingPager", steps: ["onboarding:8:0"],
                 item: "onboardingNewsletter", role: "CheckBox", checkable: true, checked: false, toggles: true},
                {tag: "password of the sign-up form", location: "/onboarding", ready: "onboardingPager",
                 steps: ["onboarding:8:0", "type:onboardingPassword:s3cret-Word"], item: "onboardingPassword", field: true,
                 role: "EditableText", name: "Password", password: true, text: "•••••••••••"},
                {tag: "password of the account", location: "/settings/account", ready: "accountSignInForm",
                 steps: ["type:accountPasswordField:pw"], item: "accountPasswordField", field: true,
                 role: "EditableText", name: "Password", password: true, text: "••"},
                {tag: "e-mail of the account", location: "/settings/account", ready: "accountSignInForm",
                 steps: ["type:accountEmailField:me@example.com"], item: "accountEmailField", field: true,
                 role: "EditableText", name: "Email", password: false, text: "me@example.com"},
                {tag: "text size slider", location: "/settings/preferences", ready: "textSizeSlider", item: "textSizeSlider",
                 inner: true, role: "Slider", name: "Text size", description: "100 %", value: 100},
                {tag: "language learned of the home", location: "/", ready: "targetLanguageButton", item: "targetLanguageButton",
                 role: "Button", namePrefix: "Language learned, ", nameNot: "Language learned, "},
                {tag: "dimmed control of the hands-free mode", location: "/hands-free", ready: "handsFreeMain",
                 item: "handsFreePrevious", role: "Button", disabled: true},
                {tag: "control of the hands-free mode", location: "/hands-free", ready: "handsFreeMain",
                 item: "handsFreeMain", role: "Button", disabled: false},
                {tag: "interface language drop-down", location: "/settings/preferences", ready: "uiLanguageDropDown",
                 item: "uiLanguageDropDown", role: "ComboBox", name: "Choose the language of the app:", description: "English"},
                {tag: "level of the onboarding", location: "/onboarding", ready: "onboardingPager", steps: ["onboarding:5:0"],
                 item: "onboardingLevel_a1", role: "Button", namePrefix: "A1, "},
                {tag: "progress strip of the home", location: "/", ready: "progressStrip", item: "progressStrip", role: "Button",
                 nameHas: ["Streak, ", "Practised this week: ", "Cards learned, ", "Long-term memory, "]},
                {tag: "current step of the path", location: "/stack/steps", ready: "stepRow_1", item: "stepRow_1",
                 role: "Button", name: "Listen and repeat, current step"},
                {tag: "later step of the path", location: "/stack/steps", ready: "stepRow_2", item: "stepRow_2",
                 role: "Button", name: "Memorize, not started yet"},
                // A speed slider's value as a share of the normal speed (it said "10." alone).
                {tag: "speed slider", location: "/settings/preferences", ready: "speechSpeedSlider", item: "speechSpeedSlider",
                 inner: true, role: "Slider", name: "Speed of the synthetic voice", description: "100% of the normal speed", value: 100},
                // Each figure of the progress is one text, said with what it counts (the page says
                // them as it comes: no Tab stop, a figure is no control).
                {tag: "figure of the progress", location: "/progress", ready: "knownCard", item: "knownCard",
                 role: "StaticText", namePrefix: "Cards learned, ", tabStop: false},
                {tag: "streak of the progress", location: "/progress", ready: "streakCard", item: "streakCard",
                 role: "StaticText", namePrefix: "Streak, ", nameHas: [" days"], tabStop: false},
            ]
        }
        function test_controlsReadAsTheirKind(data) {
            openApp(data.location, 390, 844)
            waitFor(data.ready)
            runSteps(data.steps)
            waitFor(data.item)
            // Found again once the screen settled (the home lays itself out again for its size).
            settle()
            const found = waitFor(data.item)
            // The kit's button and slider are read through the control inside them.
            const item = data.field ? found.input : data.inner ? found.children[0] : found
            const heard = testHooks.screenReaderHears(item)
            const said = JSON.stringify(heard)
            compare(heard.role, data.role, said)
            if (data.name !== undefined)
                compare(heard.name, data.name, said)
            if (data.namePrefix !== undefined)
                verify(heard.name.startsWith(data.namePrefix), said)
            for (const words of data.nameHas || [])
                verify(heard.name.indexOf(words) >= 0, words + " is not in " + said)
            if (data.description !== undefined)
                compare(heard.description, data.description, said)
            if (data.nameNot !== undefined)
                verify(heard.name !== data.nameNot && heard.name.trim() !== data.nameNot.trim(), said)
            if (data.value !== undefined)
                compare(Number(heard.value), data.value, said)
            if (data.disabled !== undefined)
                compare(heard.disabled, data.disabled, said)
            if (data.tabStop !== undefined)
                compare(item.activeFocusOnTab, data.tabStop, "a Tab stop")
            if (data.password !== undefined) {
                compare(heard.password, data.password, said)
                compare(heard.text, data.text, said)
                verify(data.password ? String(heard.value).indexOf(found.text) < 0 : true, said)
            }
            if (data.checkable !== undefined) {
                compare(heard.checkable, data.checkable, said)
                compare(heard.checked, data.checked, said)
            }
            if (data.toggles) {
                item.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                tryVerify(() => testHooks.screenReaderHears(item).checked === !data.checked, 2000, "Space changes the state")
            }
        }

        // The keyboard alone goes through cards: a new card's "Show the answer" has the focus
        // (Space turns it), a verdict chosen with the keyboard brings the next card, whose
        // button has the focus again (Enter turns it).
        function test_keysGoThroughCards() {
            openApp("/learn?mode=review", 390, 844, "", ["flashcard_eval", "flashcard_review", "card_too_difficult"])
            const flip = waitFor("flipCardButton")
            settle()
            verify(flip.activeFocus, "the new card's main action has the focus")
            keyClick(Qt.Key_Space)
            const good = waitFor("btnGood")
            settle()
            const title = waitFor("learnTitle").text
            good.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryVerify(() => waitFor("learnTitle").text !== title, 5000, "the next card comes")
            const next = waitFor("flipCardButton")
            tryVerify(() => next.activeFocus, 5000, "the next card's main action has the focus")
            keyClick(Qt.Key_Return)
            waitFor("btnGood")
        }

        // The text size slider: its value is the percentage, Home and End go to either end.
        function test_textSizeSliderKeys() {
            openApp("/settings/preferences", 390, 844)
            const slider = waitFor("textSizeSlider")
            settle()
            const control = slider.children[0]
            control.forceActiveFocus(Qt.TabFocusReason)
            verify(testHooks.screenReaderHears(control).focused, "the slider says it has the focus")
            keyClick(Qt.Key_End)
            tryCompare(TolvaTheme, "textScale", 2, 5000)
            compare(Number(testHooks.screenReaderHears(control).value), 200)
            verify(testHooks.screenReaderHears(control).focused, "the slider keeps saying it has the focus as the page grows")
            keyClick(Qt.Key_Home)
            tryCompare(TolvaTheme, "textScale", 1, 5000)
            compare(Number(testHooks.screenReaderHears(control).value), 100)
            // A value a screen reader sets moves the slider to the step said nearest to it.
            verify(testHooks.screenReaderSetValue(control, 200))
            tryCompare(TolvaTheme, "textScale", 2, 5000)
            compare(Number(testHooks.screenReaderHears(control).value), 200)
            verify(testHooks.screenReaderSetValue(control, 104))
            tryCompare(TolvaTheme, "textScale", 1, 5000)
            compare(Number(testHooks.screenReaderHears(control).value), 100)
        }

        // A page names itself by its title (a screen reader says it as the keyboard comes in),
        // and the keyboard lands on something that has a name.
        function test_pageIsNamedByItsTitle_data() {
            return [
                {tag: "path", location: "/stack/steps", ready: "stepRow_0", title: "Learning path"},
                {tag: "settings", location: "/settings/preferences", ready: "settingsList", title: "Settings"},
                {tag: "progress", location: "/progress", ready: "graphTile", title: "Progress"},
                {tag: "session", location: "/learn?mode=review", ready: "flipCardButton", titlePrefix: "Review"},
                {tag: "lesson", location: "/explore/card/%lesson%", ready: "lessonList", titleOf: "lessonTitle"},
                {tag: "card", location: "/explore/card/%card%", ready: "cardFavourite", titleOf: "appBarTitle"},
            ]
        }
        function test_pageIsNamedByItsTitle(data) {
            verify(testHooks.useSeededCourse())
            const lesson = testHooks.courseQuery("SELECT id FROM card WHERE typeCard IN ('PAGE', 'PAGE_FULL') ORDER BY id LIMIT 1")
            const router = openApp("/", 390, 844, "", ["flashcard_eval", "flashcard_review", "card_too_difficult"])
            waitFor("homeScreen")
            if (data.location !== "/")
                router.push(data.location.replace("%lesson%", lesson).replace("%card%", testHooks.seededCard(5)))
            const ready = waitFor(data.ready)
            settle()
            let page = ready
            const chain = []
            while (page && page.routePage !== true) {
                chain.push(page.objectName || page.toString().split("(")[0])
                page = page.parent
            }
            verify(page, "the screen is in a page: " + chain.join(" < "))
            const name = testHooks.screenReaderHears(page).name
            if (data.title !== undefined)
                compare(name, data.title)
            if (data.titlePrefix !== undefined)
                verify(name.startsWith(data.titlePrefix), name)
            if (data.titleOf !== undefined)
                compare(name, waitFor(data.titleOf).text.replace(/\s+/g, " "))
            verify(name !== "")
            // What has the keyboard, or the first thing above it that a screen reader lists.
            const heardFocus = () => {
                let heard = {}
                for (let p = focusedItem(); p && !heard.role; p = p.parent)
                    heard = testHooks.screenReaderHears(p)
                return heard
            }
            tryVerify(() => !!heardFocus().name, 5000, "the keyboard is on something named: " + JSON.stringify(heardFocus()))
        }

        // A page that slides or fades in moves no visibility: once it is at rest, a screen
        // reader is told that its items show (else its cache keeps them as off screen or hidden,
        // as they were when the page came).
        function test_pageThatComesSaysItShows_data() {
            // Items that the page holds from its start (what comes with its data later is made
            // in place, and read as it is).
            return [
                {tag: "a lesson sliding in", step: "push:/explore/card/%lesson%", item: "cardDetailClose"},
                {tag: "settings fading in", step: "push:/settings/preferences", item: "appBarBack"},
            ]
        }
        function test_pageThatComesSaysItShows(data) {
            const router = openApp("/", 390, 844, "", ["flashcard_eval", "flashcard_review", "card_too_difficult", "progress"])
            const lesson = testHooks.courseQuery("SELECT id FROM card WHERE typeCard IN ('PAGE', 'PAGE_FULL') ORDER BY id LIMIT 1")
            waitFor("homeScreen")
            settle()
            testHooks.recordScreenReaderShown(true)
            const [kind, location] = [data.step.split(":")[0], data.step.slice(data.step.indexOf(":") + 1).replace("%lesson%", lesson)]
            if (kind === "push")
                router.push(location)
            else
                router.go(location)
            waitFor(data.item)
            tryVerify(() => testHooks.screenReaderShown().indexOf(data.item) >= 0, 5000,
                      data.item + " is said to show once its page is at rest: " + testHooks.screenReaderShown().join(", "))
            testHooks.recordScreenReaderShown(false)
        }

        // Each onboarding page is named by its question (the welcome page by its tagline), and
        // the pages that slid out are hidden.
        function test_onboardingPageSaysItsQuestion_data() {
            const pages = [0, 1, 2, 3, 4, 5, 6, 7].map(page => ({tag: "page " + page, steps: page === 0 ? ["onboarding:0:0"]
                : ["onboarding:" + (page - 1) + ":0", "onboarding:" + page + ":0"]}))
            return pages.concat([{tag: "account form", steps: ["onboarding:8:0"]},
                                 {tag: "sign-in", steps: ["onboarding:8:1"]},
                                 {tag: "reminders", steps: ["onboarding:8:2"]},
                                 {tag: "success", steps: ["onboarding:8:3"]}])
        }
        function test_onboardingPageSaysItsQuestion(data) {
            openApp("/onboarding", 390, 844)
            waitFor("onboardingPager")
            runSteps(data.steps)
            const screen = waitFor("onboardingScreen")
            tryVerify(() => screen.shownPage !== null, 5000, "the page comes")
            settle()
            // The account step's pages are loaded inside the pager's page.
            const page = screen.shownPage.question !== undefined ? screen.shownPage
                : findAll(screen.shownPage, item => item.question !== undefined)[0]
            const heardPage = testHooks.screenReaderHears(page)
            compare(heardPage.role, "Pane")
            verify(heardPage.name !== "", "the page has a question")
            // The pages stand side by side in the pager's strip: one only is visible.
            const strip = screen.shownPage.parent.parent
            let shown = 0
            for (let i = 0; i < strip.children.length; ++i) {
                if (strip.children[i].item && strip.children[i].visible)
                    ++shown
            }
            compare(shown, 1, "only the page shown is visible")
            // An answer's texts are said once, in its name (with its code, A0 to B2): a page
            // read whole said them again as one run without their codes.
            const lines = testHooks.screenReaderTree(page).map(line => line.trim())
            for (const answer of findAll(page, item => item.badge !== undefined && item.detail !== undefined && item.label !== undefined)) {
                for (const words of [answer.badge, answer.label, answer.detail].filter(w => w !== ""))
                    verify(lines.indexOf("StaticText \"" + words + "\"") < 0, "said apart from its answer: " + words)
                if (answer.badge !== "")
                    verify(testHooks.screenReaderHears(answer).name.startsWith(answer.badge + ", "), testHooks.screenReaderHears(answer).name)
            }
            // A benefit reads as one text, its title then its body: read alone, a short title is
            // passed over when a screen reader reads the page that comes.
            const cards = findAll(page, item => item.title !== undefined && item.body !== undefined
                                                && item.rightInset !== undefined)
            for (const card of cards) {
                const heard = testHooks.screenReaderHears(card)
                compare(heard.role, "StaticText")
                compare(heard.name, card.title + ". " + card.body)
            }
            // So does each tile of the plan, its title then its value.
            for (const tile of findAll(page, item => item.objectName.startsWith("onboardingRecap_"))) {
                const heard = testHooks.screenReaderHears(tile)
                compare(heard.role, "StaticText")
                compare(heard.name, tile.modelData.title + ": " + tile.modelData.value)
            }
        }

        // A form's error is said as it shows: the pressed button keeps the keyboard.
        function test_formErrorIsSaid() {
            openApp("/onboarding", 390, 844)
            waitFor("onboardingPager")
            runSteps(["onboarding:8:0"])
            const create = waitFor("onboardingCreateAccount")
            settle()
            create.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            const error = waitFor("onboardingFormError")
            tryVerify(() => error.visible && error.text !== "", 5000, "the error shows")
            const notices = () => findAll(error, item => item.Accessible.role === Accessible.Notification)
            tryVerify(() => notices().length === 1, 5000, "a notice shows once its words are set")
            compare(testHooks.screenReaderHears(notices()[0]).name, error.text)
            verify(holds(create, focusedItem()), "the button keeps the keyboard")
        }

        // The search says how many cards it found; Tab reaches the cards before the links under
        // them.
        function test_searchIsHeard() {
            openApp("/explore/search", 390, 844)
            const field = waitFor("searchField")
            settle()
            field.input.forceActiveFocus()
            for (const c of "the")
                keyClick(c)
            const first = waitFor("searchResult_0")
            settle()
            // A notification that shows: a screen reader says it wherever the focus is.
            const notice = waitFor("searchCountNotice")
            const said = testHooks.screenReaderHears(notice)
            compare(said.role, "Notification")
            verify(/^\d+ results?$/.test(said.name), "the count is said: " + JSON.stringify(said))
            const reached = []
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab)
                const f = focusedItem()
                if (holds(first, f))
                    break
                verify(!findNamed(scene.Window.contentItem, "searchLink_0") || !holds(findNamed(scene.Window.contentItem, "searchLink_0"), f),
                       "a link comes before the first card: " + reached.join(", "))
                reached.push(f ? f.objectName : "nothing")
            }
            verify(holds(first, focusedItem()), "Tab reaches the first card: " + reached.join(", "))
        }

        // What a screen reader is told as it happens: each notification (an item of role
        // Notification) that shows, by its words then. Qt reports no showing to a test's
        // accessibility layer offscreen: the notices of the window are watched instead.
        property var heardNotices: []
        property var watchedNotices: []
        function notices(item) {
            let found = item.Accessible && item.Accessible.role === Accessible.Notification ? [item] : []
            for (let i = 0; i < item.children.length; ++i)
                found = found.concat(notices(item.children[i]))
            return found
        }
        function watchNotices() {
            for (const notice of notices(scene.Window.contentItem)) {
                if (watchedNotices.indexOf(notice) >= 0)
                    continue
                watchedNotices.push(notice)
                // A notice that shows out of its page (a page that goes leaves its notices
                // without a parent) says nothing a screen reader can read: an empty one.
                notice.visibleChanged.connect(() => {
                    if (notice.visible)
                        heardNotices.push(notice.parent ? notice.Accessible.name : "")
                })
            }
        }

        // Choosing a tab with the keyboard keeps the keyboard on the tab: a screen reader says
        // the page that comes by its title, also a deeper page that the tab kept ("Settings"
        // under More). Steps: "go:<location>" (the router), "tab:<index>" (Space on the tab).
        function test_tabChangeIsSaid_data() {
            return [
                {tag: "explore", steps: ["tab:2"]},
                {tag: "progress", steps: ["tab:3"], figures: ["^Progress\\. Cards learned, \\d+\\. Long term, \\d+\\. Streak, \\d+ days?\\.$"]},
                {tag: "more", steps: ["tab:4"]},
                {tag: "home again", steps: ["tab:3", "tab:0"]},
                {tag: "a deeper page brought back", steps: ["go:/settings/preferences", "tab:0", "tab:4"], title: "Settings"},
            ]
        }
        function test_tabChangeIsSaid(data) {
            const router = openApp("/", 390, 844, "", ["progress"])
            waitFor("homeScreen")
            settle()
            let tab = null
            for (const step of data.steps) {
                watchNotices()
                heardNotices = []
                if (step.startsWith("go:")) {
                    router.go(step.slice(3))
                    settle()
                    continue
                }
                tab = waitFor("tab_" + step.slice(4))
                tab.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
                settle()
            }
            const page = waitFor("branchNavigator").currentItem
            verify(page && page.title !== "", "the page has a title")
            if (data.title !== undefined)
                compare(page.title, data.title)
            const said = page.arrivalWords !== "" ? page.title + ". " + page.arrivalWords : page.title
            tryVerify(() => heardNotices.indexOf(said) >= 0, 5000, "the page's title is said: " + JSON.stringify(heardNotices))
            if (data.figures !== undefined) {
                for (const figure of data.figures)
                    verify(new RegExp(figure).test(said), figure + " in " + said)
            }
            verify(tab.activeFocus, "the tab keeps the keyboard")
        }

        // A sheet or a dialog gives the keyboard back to the control that opened it as it closes,
        // and a screen reader says that control alone: it read the page around it again, with
        // its texts, as if the focus had come into the page from elsewhere (the popup's window
        // never said that it closed). The opener opens it with Return; `close` closes it:
        // "escape", or "space:<name>" (Space on that control of it).
        function test_closingModalSaysOnlyTheControl_data() {
            const form = ["onboarding:8:0", "type:onboardingFirstName:Ann", "type:onboardingEmail:ann@example.com",
                          "type:onboardingPassword:s3cret-Word"]
            return [
                {tag: "newsletter sheet, Escape", location: "/onboarding", ready: "onboardingPager", steps: form,
                 opener: "onboardingCreateAccount", modal: "newsletterSheetClose", close: "escape"},
                {tag: "newsletter sheet, its close button", location: "/onboarding", ready: "onboardingPager", steps: form,
                 opener: "onboardingCreateAccount", modal: "newsletterSheetClose", close: "space:newsletterSheetClose"},
                {tag: "settings language sheet, Escape", location: "/settings/preferences", ready: "settingsList",
                 opener: "learningLanguageTile", modal: "languageSheetTitle", close: "escape"},
                {tag: "dialog, Escape", location: "/learn?mode=learnNewCards", ready: "flipCardButton",
                 opener: "learnBackButton", modal: "confirmButton", close: "escape"},
            ]
        }
        function test_closingModalSaysOnlyTheControl(data) {
            openApp(data.location, 390, 844)
            waitFor(data.ready)
            runSteps(data.steps)
            const opener = waitFor(data.opener)
            settle()
            const control = heardControl(opener)
            control.forceActiveFocus(Qt.TabFocusReason)
            testHooks.recordScreenReaderSaid(scene)
            keyClick(Qt.Key_Return)
            waitFor(data.modal)
            settle()
            const opened = testHooks.screenReaderSaid()
            verify(opened.some(said => said.role === "Dialog" || (said.entered || []).length > 0),
                   "it is said as it opens: " + JSON.stringify(opened))
            let before = opened.length
            if (data.close === "escape") {
                keyClick(Qt.Key_Escape)
            } else {
                const closer = heardControl(waitFor(data.close.slice(6)))
                closer.forceActiveFocus(Qt.TabFocusReason)
                before = testHooks.screenReaderSaid().length
                keyClick(Qt.Key_Space)
            }
            tryVerify(() => holds(control, focusedItem()), 5000, "the opener has the keyboard back")
            settle()
            const said = testHooks.screenReaderSaid().slice(before).filter(words => words.name !== undefined)
            compare(said.length, 1, "only the opener is said: " + JSON.stringify(said))
            compare(said[0].name, testHooks.screenReaderHears(control).name)
            compare(said[0].entered.join(" > "), "", "the page around the opener is not read again")
        }

        // Leaving the search says no empty notification, and none that a page's coming back
        // would repeat.
        function test_leavingTheSearchSaysNoEmptyNotification() {
            const router = openApp("/explore", 390, 844)
            waitFor("exploreCategory_0")
            settle()
            router.push("/explore/search")
            const field = waitFor("searchField")
            tryVerify(() => field.input.activeFocus, 5000, "the field has the keyboard once the page is at rest")
            watchNotices()
            heardNotices = []
            for (const c of "the")
                keyClick(c)
            waitFor("searchResult_0")
            settle()
            watchNotices()
            verify(router.pop(null))
            waitFor("exploreCategory_0")
            settle()
            keyClick(Qt.Key_Escape)
            settle()
            verify(heardNotices.some(words => /^\d+ results?$/.test(words)), "the count is said: " + JSON.stringify(heardNotices))
            verify(heardNotices.every(words => words.trim() !== ""), "an empty notification: " + JSON.stringify(heardNotices))
        }

        // A found card's state is said as a state, not as its translation ("hello, Learned"
        // read as if "Learned" translated it); its state button says it too.
        function test_searchResultSaysItsState() {
            verify(testHooks.useSeededCourse())
            const word = testHooks.courseQuery("SELECT original FROM card WHERE id IN (SELECT card_id FROM card_stat WHERE tState >= 0)"
                                               + " AND (typeCard IS NULL OR typeCard = '') AND original NOT LIKE '%<%' ORDER BY id LIMIT 1")
            openApp("/explore/search", 390, 844)
            const field = waitFor("searchField")
            settle()
            field.input.forceActiveFocus()
            for (const c of word)
                keyClick(c)
            waitFor("searchResult_0")
            settle()
            const tiles = findAll(waitFor("searchResults"), item => item.learnt === true && item.cardListRow !== undefined)
            verify(tiles.length > 0, "a learnt card is found for " + word)
            const said = testHooks.screenReaderHears(tiles[0])
            verify(said.name.endsWith(", " + Messages.text("cardStateSpoken", [Messages.texts.learnedCard])), JSON.stringify(said))
            const button = findAll(tiles[0], item => item.objectName === "tileState")[0]
            compare(testHooks.screenReaderHears(button).description, Messages.text("cardStateSpoken", [Messages.texts.learnedCard]))
        }

        // The coach mark's button, which has the focus, says the mark's text.
        function test_overlaysAreNamed() {
            verify(testHooks.useSeededCourse())
            testHooks.useScreenContainer("", false)
            // The home's own marks not seen yet.
            testHooks.markTutorialsSeen(["learning_steps", "explore", "explore_card_details"])
            verify(createTemporaryObject(appComponent, scene, {width: 390, height: 844}) !== null)
            createTemporaryObject(routerComponent, scene).go("/")
            waitFor("coachMarkNext")
            settle()
            const message = waitFor("coachMarkMessage").text
            verify(message !== "")
            // Said without "Tap here" (a mouse's instruction), as the keyboard takes it.
            const key = ["tooltipDashboardMemorize", "tooltipStartLearning"].find(k => Messages.texts[k] === message)
            verify(key !== undefined, "a home's mark: " + message)
            compare(heard("coachMarkNext").description, Messages.texts[key + "Spoken"])
            // Tab on the bubble's only button says the mark again (it said nothing).
            const next = waitFor("coachMarkNext")
            verify(findNamed(scene.Window.contentItem, "coachMarkSkip") === null, "a mark of one step")
            const notice = findChild(waitFor("coachMarkOverlay"), "coachMarkTabNotice")
            keyClick(Qt.Key_Tab)
            tryVerify(() => notice.visible, 2000, "Tab says the mark")
            compare(testHooks.screenReaderHears(notice).name, next.label + ". " + Messages.texts[key + "Spoken"])
            verify(next.children[0].activeFocus, "the button keeps the keyboard")
        }

        // A help bubble that comes as the card turns takes the keyboard from the answer before a
        // screen reader said it: the bubble says the answer first, then its own words.
        function test_bubbleSaysTheAnswerItTookTheKeyboardFrom() {
            openApp("/learn?mode=review", 390, 844)
            const flip = waitFor("flipCardButton")
            tryVerify(() => flip.activeFocus, 5000, "the card's main action has the keyboard")
            keyClick(Qt.Key_Space)
            const next = waitFor("coachMarkNext")
            tryVerify(() => next.children[0].activeFocus, 5000, "the bubble has the keyboard")
            const answer = testHooks.screenReaderHears(waitFor("flashcardBackText")).name
            verify(answer !== "", "the card shows its answer")
            const said = heard("coachMarkNext").description
            verify(said.startsWith(answer), "the answer comes first: " + said)
            verify(said.indexOf(waitFor("coachMarkMessage").text) > 0, said)
        }

        // What a screen reader says of a card as the keyboard goes through it: `heard(name)`
        // is what it gets of the shown item `name` (of a kit's button, of its control).
        function heard(name) {
            return testHooks.screenReaderHears(heardControl(waitFor(name)))
        }
        // What takes the keyboard of a control: a kit's button takes it in its focus item.
        function heardControl(item) {
            return item.children.length > 0 && item.children[0].Accessible && item.label !== undefined
                   && item.action !== undefined ? item.children[0] : item
        }
        function focusedItem() { return scene.Window.window.activeFocusItem }
        function holds(outer, item) {
            for (let p = item; p; p = p.parent) {
                if (p === outer)
                    return true
            }
            return false
        }
        function cardBody(component, card, mode) {
            const body = createTemporaryObject(component, scene, mode ? {mode: mode} : {})
            body.model.showPreview(card, false, 4)
            const deck = findChild(body, "learnDeck")
            tryVerify(() => deck.entranceProgress === 1, 5000, "the card has come in")
            return body
        }

        // A flashcard: "Show the answer" says the prompt; once turned, the answer has the keyboard
        // (and says the check of a typed answer), and Tab goes on to the first verdict.
        function test_flashcardIsHeard() {
            const body = cardBody(flashcardComponent, {id: 5, original: "la fraise", translation: "the strawberry",
                                                       txtOriginal: "J'ai cueilli des fraises.", txtTranslation: "I picked strawberries."})
            const prompt = TolvaMarkup.spokenText(body.model.front)
            verify(prompt !== "")
            compare(heard("flipCardButton").description, prompt)
            const toggle = heard("keyboardToggle")
            verify(toggle.checkable && !toggle.checked, JSON.stringify(toggle))
            body.model.toggleKeyboard()
            tryVerify(() => heard("keyboardToggle").checked, 2000, "an open keyboard reads as a pressed toggle")
            body.model.toggleKeyboard()
            body.mainAction.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            const answer = waitFor("flashcardBackText")
            tryVerify(() => answer.activeFocus, 5000, "the answer has the keyboard once the card turned")
            compare(testHooks.screenReaderHears(answer).name, TolvaMarkup.spokenText(body.model.back))
            keyClick(Qt.Key_Tab)
            compare(focusedItem().objectName, "btnAgain", "Tab goes from the answer to the verdicts")
            // The card's sound and the example's have names of their own.
            compare(heard("learnAudioButton").name, "Listen to the card")
            const example = findNamed(scene.Window.contentItem, "speakExampleButton")
            if (example)
                compare(testHooks.screenReaderHears(example).name, "Listen to the example")
        }

        // Typing a flashcard's answer: the hint button goes once used, the keyboard goes to the
        // answer line, which says what the hint placed.
        function test_flashcardHintKeepsTheKeyboard() {
            const body = cardBody(flashcardComponent, {id: 5, original: "la fraise", translation: "the strawberry"})
            body.model.toggleKeyboard()
            tryVerify(() => body.model.canHint, 2000, "typing, the card offers a hint")
            const hint = waitFor("writingHintButton")
            hint.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            tryVerify(() => !body.model.canHint, 2000, "the hint is used")
            const line = waitFor("writingSlots")
            tryVerify(() => line.activeFocus, 2000, "the line has the keyboard once the hint went, not " + focusedItem())
            verify(testHooks.screenReaderHears(line).name.startsWith("Hint: " + body.model.exercise.lastPlaced + " placed. "),
                   JSON.stringify(testHooks.screenReaderHears(line)))
        }

        // A writing card: its prompt says the blanks to fill, a key pressed keeps the keyboard
        // and reads as used and disabled, the hint says what it placed, and the turned card says
        // the check with the answer, the expected and the typed words apart.
        function test_writingIsHeard() {
            const body = cardBody(writingComponent, {id: 9, original: "dog", translation: "the dog"})
            const prompt = waitFor("writingPrompt")
            verify(body.mainAction === prompt, "a new card's prompt is what the keyboard goes to")
            prompt.forceActiveFocus(Qt.TabFocusReason)
            compare(testHooks.screenReaderHears(prompt).name, "the dog. 3 letters left to place")
            keyClick(Qt.Key_Tab)
            const key = focusedItem()
            verify(key.objectName.startsWith("writingKey"), "Tab goes from the prompt to the keys, not " + key.objectName)
            const letter = key.label
            verify(!testHooks.screenReaderHears(key).disabled)
            keyClick(Qt.Key_Space)
            verify(key.activeFocus, "the pressed key keeps the keyboard")
            const used = testHooks.screenReaderHears(key)
            compare(used.name, letter + ", used")
            verify(used.disabled, "a used key reads as disabled")
            compare(testHooks.screenReaderHears(waitFor("writingSlots")).name, letter + ", 2 letters left to place")
            // The key says only its name: the line as it now reads is announced.
            const notice = waitFor("writingLineNotice")
            compare(testHooks.screenReaderHears(notice).role, "Notification")
            compare(testHooks.screenReaderHears(notice).name, letter + ", 2 letters left to place")
            waitFor("writingHintButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const line = waitFor("writingSlots")
            tryVerify(() => line.activeFocus, 2000, "the line has the keyboard once the hint went")
            verify(testHooks.screenReaderHears(line).name.startsWith("Hint: " + body.model.exercise.lastPlaced + " placed. "),
                   JSON.stringify(testHooks.screenReaderHears(line)))
            // Fills the rest wrongly if it can: the last free keys in reverse order.
            const keys = body.model.exercise.keys
            for (let i = keys.rowCount() - 1; i >= 0 && !body.model.flipped; --i) {
                if (!keys.data(keys.index(i, 0), Qt.UserRole + 2))
                    body.model.tapKey(i)
            }
            verify(body.model.flipped)
            const answer = waitFor("writingAnswer")
            tryVerify(() => answer.activeFocus, 5000, "the answer has the keyboard once the card turned")
            const ex = body.model.exercise
            compare(testHooks.screenReaderHears(answer).name, ex.isCorrect ? "Right. dog"
                    : "Wrong. The answer is dog, you wrote " + ex.learnerText + ".")
            if (!ex.isCorrect)
                compare(testHooks.screenReaderHears(waitFor("writingCorrection")).name, "The answer is dog, you wrote " + ex.learnerText)
            keyClick(Qt.Key_Tab)
            compare(focusedItem().objectName, "verdictWrong", "Tab goes from the answer to the verdicts")
        }

        // The line goes on saying itself with the keyboard on it (a hint gives it the keyboard,
        // and a screen reader says no name change of what has the focus): each piece placed
        // after the hint is said; on a flashcard also the line as its keyboard opens and the
        // complete line (the card waits to be turned). Steps: "hint", "key" (the first free key),
        // "keyboard" (a flashcard's keyboard opened), "fill" (every free key).
        function test_lineIsSaidWithTheKeyboardOnIt_data() {
            return [
                {tag: "writing, a key after the hint", component: writingComponent, steps: ["hint", "key"], said: "left"},
                {tag: "writing, two keys after the hint", component: writingComponent, steps: ["hint", "key", "key"], said: "left"},
                {tag: "flashcard, its keyboard opened", component: flashcardComponent, steps: ["keyboard"], said: "all"},
                {tag: "flashcard, a key after the hint", component: flashcardComponent, steps: ["keyboard", "hint", "key"], said: "left"},
                {tag: "flashcard, the line complete", component: flashcardComponent, steps: ["keyboard", "fill"], said: "complete"},
            ]
        }
        function test_lineIsSaidWithTheKeyboardOnIt(data) {
            const body = cardBody(data.component, {id: 9, original: "bonjour", translation: "hello"})
            const model = body.model
            const ex = () => model.exercise
            const keys = () => ex().keys
            const freeKey = () => {
                for (let i = 0; i < keys().rowCount(); ++i) {
                    if (!keys().data(keys().index(i, 0), Qt.UserRole + 2))
                        return i
                }
                return -1
            }
            let notice = null
            for (const step of data.steps) {
                notice = findNamed(scene.Window.contentItem, "writingLineNotice")
                if (notice)
                    notice.visible = false
                if (step === "keyboard") {
                    model.toggleKeyboard()
                } else if (step === "hint") {
                    waitFor("writingHintButton").forceActiveFocus(Qt.TabFocusReason)
                    keyClick(Qt.Key_Space)
                    tryVerify(() => waitFor("writingSlots").activeFocus, 2000, "the line has the keyboard once the hint went")
                } else if (step === "key") {
                    model.tapKey(freeKey())
                } else if (step === "fill") {
                    for (let i = freeKey(); i >= 0; i = freeKey())
                        model.tapKey(i)
                }
                wait(0)
            }
            const line = waitFor("writingSlots")
            notice = waitFor("writingLineNotice")
            tryVerify(() => notice.visible, 2000, "the line is said after " + data.steps.join(", "))
            const said = testHooks.screenReaderHears(notice)
            compare(said.role, "Notification")
            const left = Messages.text("writingLettersLeft", [ex().blanksRemaining])
            if (data.said === "all")
                compare(said.name, left)
            else if (data.said === "left")
                compare(said.name, ex().learnerText.trim() + ", " + left)
            else
                compare(said.name, ex().learnerText.trim() + ", " + Messages.text("writingLettersLeft", [0]))
            compare(said.name, line.spokenLine)
            verify(!model.flipped, "the card waits")
        }

        // A listen-and-repeat card: the front's sound is what the keyboard goes to, the back's
        // buttons say they play recordings (yours reads as disabled while there is none), and
        // the turned card's answer has the keyboard, then Tab the actions.
        function test_listenIsHeard() {
            const body = cardBody(listenComponent, {id: 5, original: "la fraise", translation: "the strawberry"})
            verify(body.mainAction === waitFor("listenTeacherButton"))
            body.mainAction.forceActiveFocus(Qt.TabFocusReason)
            waitFor("flipCardButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            const answer = waitFor("listenAnswer")
            tryVerify(() => answer.activeFocus, 5000, "the answer has the keyboard once the card turned")
            // The front showed no text: the answer says its meaning too.
            compare(heard("listenAnswer").name, "la fraise. the strawberry")
            // An answer that ends its sentence is not given a second point.
            body.model.showPreview({id: 6, original: "J'ai soif.", translation: "I'm thirsty."}, true, 4)
            tryCompare(waitFor("listenAnswer"), "text", "J'ai soif.")
            compare(heard("listenAnswer").name, "J'ai soif. I'm thirsty.")
            keyClick(Qt.Key_Tab)
            verify(holds(waitFor("againButton"), focusedItem()), "Tab goes from the answer to the actions")
            const you = heard("listenYouButton")
            compare(you.name, "Play your recording")
            verify(you.disabled, "without a recording it reads as disabled")
            const names = testHooks.screenReaderTree(scene).join("\n")
            verify(names.indexOf("Play the original recording") >= 0, names)
        }

        // Each new listen card's first button says the session's title with the cards left (the
        // front shows no text: "Listen push button" alone did not tell that a new card came).
        function test_newListenCardSaysTheCount() {
            openApp("/learn?mode=listen", 390, 844, "", ["flashcard_eval", "flashcard_review", "card_too_difficult"])
            for (let card = 0; card < 2; ++card) {
                const listen = waitFor("listenTeacherButton")
                tryVerify(() => listen.activeFocus, 5000, "the new card's sound has the keyboard")
                const title = waitFor("learnTitle").text
                verify(/\(\d+\)$/.test(title), title)
                compare(testHooks.screenReaderHears(listen).description, title)
                runSteps(["tap:flipCardButton"])
                const next = waitFor("nextButton")
                settle()
                next.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Return)
                tryVerify(() => waitFor("learnTitle").text !== title, 5000, "the next card comes")
            }
        }

        // Enter in the password field signs in.
        function test_enterSignsIn() {
            openApp("/settings/account", 390, 844)
            waitFor("accountSignInForm")
            runSteps(["type:accountEmailField:ana@x.fr", "type:accountPasswordField:open sesame"])
            keyClick(Qt.Key_Return)
            tryVerify(() => testHooks.syncRequests().length === 1, 5000, "Enter signs in")
            verify(testHooks.syncRequests()[0].startsWith("connect ana@x.fr open sesame"), testHooks.syncRequests()[0])
        }

        // A dialog's default button has the focus and answers Enter: on "Leave the session?" it is
        // No, the safe answer; Yes is one Tab away. (One application per test: a second one
        // opened over the first would leave the first on a container that is gone.)
        function test_dialogAnswersEnter() {
            // Opened from the home, as a learner does: leaving goes back there.
            const router = openApp("/", 390, 844, "", ["flashcard_eval", "flashcard_review", "card_too_difficult"])
            waitFor("homeScreen")
            router.push("/learn?mode=learnNewCards")
            waitFor("flipCardButton")
            runSteps(["tap:learnBackButton"])
            const cancel = waitFor("cancelButton")
            tryVerify(() => cancel.activeFocus, 2000, "No has the focus")
            keyClick(Qt.Key_Return)
            tryVerify(() => findNamed(scene.Window.contentItem, "cancelButton") === null, 5000, "Enter answered No")
            verify(testHooks.routerLocation().indexOf("/learn") >= 0, "the session stays")
            settle()
            runSteps(["tap:learnBackButton"])
            const confirm = waitFor("confirmButton")
            tryVerify(() => waitFor("cancelButton").activeFocus, 2000, "No has the focus again")
            keyClick(Qt.Key_Tab)
            tryVerify(() => confirm.activeFocus, 2000, "Tab goes to Yes")
            keyClick(Qt.Key_Return)
            tryVerify(() => testHooks.routerLocation().indexOf("/learn") < 0, 5000, "Enter on Yes left the session")
        }

        // A card list costs one Tab stop per card: the card's sound and state button are reached
        // with the arrows from the card, and Up and Down go from card to card.
        function test_cardListKeys() {
            verify(testHooks.useSeededCourse())
            // A category whose first card is not learnt yet: its state can change.
            const category = testHooks.courseQuery("SELECT category FROM card WHERE (typeCard IS NULL OR typeCard = '')"
                                                   + " AND id NOT IN (SELECT card_id FROM card_stat) ORDER BY level, \"row\", id LIMIT 1")
            openApp("/explore/cat/" + category, 390, 844)
            const first = waitFor("exploreFirstCardTile")
            settle()
            const window = scene.Window.window
            const focused = () => window.activeFocusItem
            const what = item => item ? (item.objectName || String(item)) + (item.Accessible ? " \"" + item.Accessible.name + "\"" : "") : "nothing"
            first.forceActiveFocus(Qt.TabFocusReason)
            const rows = [first]
            for (let i = 0; i < 3; ++i) {
                keyClick(Qt.Key_Tab)
                verify(focused().cardListRow !== undefined && rows.indexOf(focused()) < 0, "Tab " + (i + 1) + " reached " + what(focused()))
                rows.push(focused())
            }
            keyClick(Qt.Key_Up)
            compare(focused(), rows[2], "Up goes to the card above, not " + what(focused()))
            keyClick(Qt.Key_Down)
            compare(focused(), rows[3], "Down goes to the card below, not " + what(focused()))

            first.forceActiveFocus(Qt.TabFocusReason)
            verify(!first.learnt && !first.locked, "the first card's state can change")
            keyClick(Qt.Key_Right)
            compare(focused().objectName, "tileState", "Right reaches the state button, not " + what(focused()))
            const before = [first.toLearn, first.excluded, first.learnt].join()
            keyClick(Qt.Key_Space)
            tryVerify(() => [first.toLearn, first.excluded, first.learnt].join() !== before, 5000, "Space changes the card's state")
            keyClick(Qt.Key_Left)
            compare(focused(), first, "Left comes back to the card, not " + what(focused()))
            keyClick(Qt.Key_Left)
            compare(focused().objectName, "tileAudio", "Left again reaches the sound, not " + what(focused()))
            keyClick(Qt.Key_Tab)
            compare(focused(), rows[1], "Tab from the sound goes on to the next card, not " + what(focused()))
        }

        // After a page change the keyboard is on the new page's main action (or back on what
        // had it when the learner comes back to a page): Enter and Space act at once. Steps:
        // "push:<location>", "pop", "tab:<name>" (the keyboard's focus), "press:<name>" (and
        // Space), "key:<key>" (on what has the focus), "cards" (every card of the session
        // answered with the keyboard).
        function test_focusFollowsThePage_data() {
            const lesson = "SELECT id FROM card WHERE typeCard IN ('PAGE', 'PAGE_FULL') ORDER BY id LIMIT 1"
            return [
                {tag: "a lesson's page", location: "/", ready: "homeScreen", lesson: lesson,
                 steps: ["push:/explore/card/%lesson%"], focused: "lessonList"},
                {tag: "the session's report", location: "/", ready: "homeScreen",
                 steps: ["push:/learn?mode=learnNewCards", "cards"], focused: "homeButton"},
                {tag: "the onboarding's first page", location: "/onboarding", ready: "onboardingStart",
                 steps: [], focused: "onboardingStart"},
                {tag: "the onboarding's next page", location: "/onboarding", ready: "onboardingStart",
                 steps: ["press:onboardingStart"], inside: "onboardingTargetLanguage"},
                {tag: "the onboarding's page after a choice", location: "/onboarding", ready: "onboardingStart",
                 steps: ["press:onboardingStart", "key:Space"], inside: "onboardingMotivation"},
                {tag: "the onboarding's sign-up form", location: "/onboarding", ready: "onboardingPager",
                 steps: ["onboarding:8:0"], focused: "onboardingCreateAccount"},
                {tag: "the account page's next view", location: "/onboarding", ready: "onboardingPager",
                 steps: ["onboarding:8:0", "onboarding:8:2"], focused: "onboardingNotifContinue"},
                {tag: "back to the page", location: "/", ready: "homeScreen",
                 steps: ["tab:homeHelp", "push:/explore/card/%card%", "pop"], focused: "homeHelp"},
                // The home has no main action: its page, named by its title, says it has the focus.
                {tag: "the home after the session's report", location: "/", ready: "homeScreen",
                 steps: ["push:/learn?mode=learnNewCards", "cards", "press:homeButton"], heard: "Home"},
                // Taken as the page was made, a screen reader took the field as already there.
                {tag: "the search's field once the page is at rest", location: "/", ready: "homeScreen",
                 steps: ["push:/explore/search"], focused: "searchField"},
                {tag: "the card form's first field", location: "/", ready: "homeScreen",
                 steps: ["push:/explore/card/new"], focused: "userCardWord"},
                // A sign-out asks first: Cancel, which changes nothing, has the keyboard.
                {tag: "the sign-out's question", location: "/settings/preferences", ready: "signOutButton",
                 email: "learner@example.com", steps: ["press:signOutButton"], focused: "cancelButton"},
                // Signed out, the sign-out button goes: the keyboard is back on one that stays.
                {tag: "the settings after a sign-out", location: "/settings/preferences", ready: "signOutButton",
                 email: "learner@example.com", steps: ["press:signOutButton", "press:confirmButton"], focused: "syncNowButton"},
            ]
        }
        function test_focusFollowsThePage(data) {
            const router = openApp(data.location, 390, 844, data.email || "",
                                   ["flashcard_eval", "flashcard_review", "card_too_difficult", "onboarding"])
            waitFor(data.ready)
            settle()
            const window = scene.Window.window
            const focused = () => window.activeFocusItem
            const what = item => {
                const chain = []
                for (let p = item; p && chain.length < 5; p = p.parent)
                    chain.push(p.objectName || String(p).split("(")[0])
                return item ? chain.join(" < ") : "nothing"
            }
            const lesson = data.lesson ? testHooks.courseQuery(data.lesson) : null
            for (const step of data.steps) {
                const [kind, arg] = [step.split(":")[0], step.slice(step.indexOf(":") + 1)]
                if (kind === "push") {
                    router.push(arg.replace("%lesson%", lesson).replace("%card%", testHooks.seededCard(5)))
                } else if (kind === "pop") {
                    verify(router.pop(null))
                } else if (kind === "press" || kind === "tab") {
                    const item = waitFor(arg)
                    tryVerify(() => item.enabled, 5000, arg + " is enabled")
                    item.forceActiveFocus(Qt.TabFocusReason)
                    if (kind === "press")
                        keyClick(Qt.Key_Space)
                } else if (kind === "key") {
                    keyClick(Qt["Key_" + arg])
                } else if (kind === "onboarding") {
                    runSteps([step])
                } else if (kind === "cards") {
                    for (let n = 0; n < 60 && findNamed(scene.Window.contentItem, "sessionEndView") === null; ++n) {
                        const flip = findNamed(scene.Window.contentItem, "flipCardButton")
                        if (flip === null || !flip.activeFocus) {
                            wait(50)
                            continue
                        }
                        keyClick(Qt.Key_Space)
                        const good = waitFor("btnGood")
                        settle()
                        good.forceActiveFocus(Qt.TabFocusReason)
                        keyClick(Qt.Key_Return)
                        tryVerify(() => !good.visible || findNamed(scene.Window.contentItem, "btnGood") !== good, 5000, "the card goes")
                    }
                    waitFor("sessionEndView")
                }
                settle()
            }
            if (data.heard !== undefined) {
                // What a screen reader names as the focus: the innermost item of its tree (plain
                // items are not in it) that says it has the focus.
                const heardFocus = () => {
                    for (let p = focused(); p; p = p.parent) {
                        const heard = testHooks.screenReaderHears(p)
                        if (heard.focused && heard.role !== "Client")
                            return heard
                    }
                    return {}
                }
                tryVerify(() => heardFocus().name === data.heard, 5000,
                          "the focus is heard as " + JSON.stringify(heardFocus()) + " on " + what(focused()))
            } else if (data.focused !== undefined) {
                const target = waitFor(data.focused)
                tryVerify(() => { for (let p = focused(); p; p = p.parent) if (p === target) return true; return false },
                          5000, data.focused + " has the keyboard, not " + what(focused()))
            } else {
                const page = waitFor(data.inside)
                tryVerify(() => { const f = focused(); for (let p = f; p; p = p.parent) if (p === page) return f.activeFocusOnTab; return false },
                          5000, "a control of " + data.inside + " has the keyboard, not " + what(focused()))
            }
        }

        // "Customize" on the consent screen goes with its row of buttons: the keyboard goes on
        // to the first switch, which a screen reader says (it went nowhere, and nothing was said).
        function test_consentCustomizeKeepsTheKeyboard() {
            testHooks.useScreenContainer("", false)
            verify(createTemporaryObject(privacyComponent, scene, {width: 390, height: 844}) !== null)
            const customize = waitFor("privacyCustomize")
            settle()
            customize.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const first = waitFor("privacySwitch_statistics")
            tryVerify(() => first.activeFocus, 5000, "the first switch has the keyboard, not " + focusedItem())
            const said = testHooks.screenReaderHears(first)
            compare(said.role, "CheckBox")
            verify(said.name.startsWith(Messages.texts.privacyStatisticsTitle), JSON.stringify(said))
        }

        // The report at the end of a session is said with what takes the keyboard (its texts
        // are no controls: a screen reader said only "Home push button").
        function test_sessionReportIsSaid_data() {
            return [
                {tag: "learning", mode: "learnNewCards", streak: true},
                {tag: "review", mode: "review", streak: false},
            ]
        }
        function test_sessionReportIsSaid(data) {
            const router = openApp("/", 390, 844, "", ["flashcard_eval", "flashcard_review", "card_too_difficult"])
            waitFor("homeScreen")
            router.push("/learn?mode=" + data.mode)
            for (let n = 0; n < 60 && findNamed(scene.Window.contentItem, "sessionEndView") === null; ++n) {
                const flip = findNamed(scene.Window.contentItem, "flipCardButton")
                if (flip === null || !flip.activeFocus) {
                    wait(50)
                    continue
                }
                keyClick(Qt.Key_Space)
                const good = waitFor("btnGood")
                settle()
                good.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Return)
                tryVerify(() => !good.visible || findNamed(scene.Window.contentItem, "btnGood") !== good, 5000, "the card goes")
            }
            const view = waitFor("sessionEndView")
            const message = waitFor("endMessage").text
            verify(message !== "")
            tryVerify(() => view.mainAction && view.mainAction.children[0].activeFocus, 5000, "the report's main action has the keyboard")
            const said = testHooks.screenReaderHears(view.mainAction.children[0])
            verify(said.description.startsWith(message), "the report is said: " + JSON.stringify(said))
            if (data.streak)
                verify(said.description.indexOf(view.model.streakText) > 0, "the streak is said: " + JSON.stringify(said))
            if (view.model.showsContinue)
                verify(said.description.indexOf(view.model.continueText) > 0, JSON.stringify(said))
        }

        // A lesson that needs no scrolling is read with the arrows too: each Down says the next
        // block with words, each Up the one before (they said nothing: nothing came to the top).
        function test_shortLessonIsReadByKeys() {
            // A window taller than the lesson.
            const router = openApp("/", 390, 30000)
            waitFor("homeScreen")
            router.push("/explore/card/" + testHooks.courseQuery("SELECT id FROM card WHERE typeCard IN ('PAGE', 'PAGE_FULL') ORDER BY id LIMIT 1"))
            const list = waitFor("lessonList")
            tryVerify(() => list.activeFocus, 5000, "the lesson has the keyboard")
            settle()
            verify(list.contentHeight <= list.height, "the lesson needs no scrolling")
            const notice = findChild(list, "lessonReadingNotice")
            verify(notice)
            const withWords = []
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                if (row && list.wordsOf(row.block) !== "")
                    withWords.push(list.wordsOf(row.block))
            }
            verify(withWords.length >= 3, "a lesson of three blocks with words")
            const heard = () => testHooks.screenReaderHears(notice).name
            for (let i = 0; i < 3; ++i) {
                keyClick(Qt.Key_Down)
                tryVerify(() => notice.visible && heard() === withWords[i], 2000,
                          "Down " + (i + 1) + " says block " + i + ": " + heard())
            }
            keyClick(Qt.Key_Up)
            tryVerify(() => notice.visible && heard() === withWords[1], 2000, "Up says the block before: " + heard())
        }

        // A page that gives the keyboard to a field as it comes says so (the field's caret moved
        // as it was made: a screen reader that came to that late took the field as already there
        // and said nothing of the page).
        function test_pageWithAFieldSaysWhereTheKeyboardIs_data() {
            return [
                {tag: "search", location: "/explore/search", field: "searchField", said: "Search"},
                {tag: "new card", location: "/explore/card/new", field: "userCardWord"},
            ]
        }
        function test_pageWithAFieldSaysWhereTheKeyboardIs(data) {
            const router = openApp("/", 390, 844)
            waitFor("homeScreen")
            settle()
            router.push(data.location)
            const field = waitFor(data.field)
            tryVerify(() => field.input.activeFocus, 5000, "the field has the keyboard once the page is at rest")
            let page = field
            while (page && page.routePage !== true)
                page = page.parent
            const notice = findChild(page, "pageArrivalNotice")
            tryVerify(() => notice.visible, 2000, "the page says where the keyboard is")
            const said = testHooks.screenReaderHears(notice).name
            verify(said.endsWith(field.input.Accessible.name), said)
            if (data.said !== undefined)
                compare(said, data.said)
        }

        // Keys scroll a lesson: the arrows by a line, Page Down and Page Up by a page, End and
        // Home to either end.
        function test_lessonScrollsByKeys() {
            const router = openApp("/", 390, 844)
            waitFor("homeScreen")
            router.push("/explore/card/" + testHooks.courseQuery("SELECT id FROM card WHERE typeCard IN ('PAGE', 'PAGE_FULL') ORDER BY id LIMIT 1"))
            const list = waitFor("lessonList")
            tryVerify(() => list.activeFocus, 5000, "the lesson has the keyboard")
            tryVerify(() => list.contentHeight > 3 * list.height, 5000, "a lesson longer than three pages")
            settle()
            const top = list.contentY
            keyClick(Qt.Key_Down)
            const line = list.contentY - top
            verify(line > 0, "Down scrolls")
            keyClick(Qt.Key_PageDown)
            const page = list.contentY - top - line
            verify(page > 4 * line && page < list.height, "Page Down scrolls a page less a line: " + page + " for a view of " + list.height)
            // What came to the top is said: the text of the block there now is in it.
            const notice = waitFor("lessonReadingNotice")
            const atTop = list.itemAtIndex(list.indexAt(list.width / 2, list.contentY + 1))
            verify(atTop !== null, "a block is at the top")
            const said = testHooks.screenReaderHears(notice)
            compare(said.role, "Notification")
            if (atTop.block.richText)
                verify(said.name.endsWith(TolvaMarkup.spokenText(atTop.block.richText)), said.name)
            verify(said.name !== "", "the blocks that passed the top are said")
            keyClick(Qt.Key_Up)
            compare(list.contentY, top + page)
            keyClick(Qt.Key_PageUp)
            compare(list.contentY, top)
            keyClick(Qt.Key_End)
            tryVerify(() => list.atYEnd, 5000, "End goes to the end")
            keyClick(Qt.Key_Home)
            tryVerify(() => list.atYBeginning, 5000, "Home goes back to the start")
        }

        // A screen reader's press acts as a tap does, on every kind of control ("press:<name>"
        // through the screen reader's action; the other steps as in runSteps).
        function test_screenReaderPressActs_data() {
            return [
                {tag: "kit button", location: "/onboarding", ready: "onboardingStart",
                 steps: ["press:onboardingStart"], page: 1},
                {tag: "course tile", location: "/onboarding", ready: "onboardingPager",
                 steps: ["onboarding:1:0", "press:onboardingCourse_fr"], page: 2},
                {tag: "answer of a question page", location: "/onboarding", ready: "onboardingPager",
                 steps: ["onboarding:5:0", "press:onboardingLevel_a1"], page: 6},
                {tag: "back arrow of the onboarding", location: "/onboarding", ready: "onboardingStart",
                 steps: ["press:onboardingStart", "press:onboardingBack"], page: 0},
                {tag: "language of the onboarding's interface", location: "/onboarding", ready: "onboardingPager",
                 steps: ["onboarding:2:0", "press:onboardingUiLanguage"], then: "uiLanguagePill_en"},
                {tag: "newsletter check box", location: "/onboarding", ready: "onboardingPager",
                 steps: ["onboarding:8:0", "press:onboardingNewsletter"], newsletter: true},
                {tag: "learned language of the settings", location: "/settings/preferences", ready: "settingsList",
                 steps: ["press:learningLanguageTile"], then: "languageSheetTitle"},
                {tag: "drop-down", location: "/settings/preferences", ready: "reviewSizeDropDown",
                 steps: ["press:reviewSizeDropDown"], then: "reviewSizeDropDown_0"},
                {tag: "entry of a drop-down", location: "/settings/preferences", ready: "reviewSizeDropDown",
                 steps: ["press:reviewSizeDropDown", "press:reviewSizeDropDown_%other%"], chosen: "reviewSizeDropDown"},
            ]
        }
        function test_screenReaderPressActs(data) {
            openApp(data.location, 390, 844)
            waitFor(data.ready)
            const chosen = data.chosen ? waitFor(data.chosen) : null
            // An entry other than the one shown.
            const other = chosen ? (chosen.currentIndex === 0 ? 1 : 0) : -1
            for (const step of data.steps) {
                if (step.startsWith("press:")) {
                    const item = waitFor(step.slice(6).replace("%other%", other))
                    settle()
                    // The kit's button is read through the control inside it.
                    verify(testHooks.screenReaderPress(item) || testHooks.screenReaderPress(item.children[0]), step + " offers a press")
                } else {
                    runSteps([step])
                    settle()
                }
            }
            if (data.then)
                waitFor(data.then)
            if (data.page !== undefined)
                tryCompare(waitFor("onboardingScreen").model, "page", data.page, 5000)
            if (data.newsletter !== undefined)
                tryCompare(waitFor("onboardingScreen").model, "newsletter", data.newsletter, 5000)
            if (chosen)
                tryCompare(chosen, "currentIndex", other, 5000)
        }

        // On each kind of card turned, the answer has the keyboard without being a Tab stop:
        // Tab goes on to the verdicts and round the card's and the page's controls, and
        // Shift+Tab from the answer goes round the same stops in the reverse order (it went
        // round the verdicts alone: Back, Help and the card's own buttons were never reached).
        function test_shiftTabRetracesTab_data() {
            return [
                {tag: "flashcard", mode: "review"},
                {tag: "memorize", mode: "memorize"},
                {tag: "writing", mode: "write"},
                {tag: "listen and repeat", mode: "listen"},
            ]
        }
        function test_shiftTabRetracesTab(data) {
            openApp("/learn?mode=" + data.mode, 390, 844, "", ["flashcard_eval", "flashcard_review", "card_too_difficult"])
            runSteps(["tap:flipCardButton"])
            const window = scene.Window.window
            const focused = () => window.activeFocusItem
            tryVerify(() => focused() && focused().Accessible.role === Accessible.StaticText, 5000,
                      "the turned card's answer has the keyboard, not " + focused())
            settle()
            const answer = focused()
            const what = item => item ? (item.objectName || item.Accessible.name || String(item)) : "nothing"
            // The stops one key goes through from the answer, once round.
            const round = key => {
                answer.forceActiveFocus()
                const stops = []
                for (let i = 0; i < 40; ++i) {
                    keyClick(key, key === Qt.Key_Backtab ? Qt.ShiftModifier : Qt.NoModifier)
                    if (focused() === answer || focused() === stops[0])
                        return stops
                    stops.push(focused())
                }
                fail("never round: " + stops.map(what).join(", "))
            }
            const forward = round(Qt.Key_Tab)
            verify(forward.indexOf(waitFor("learnBackButton")) >= 0 && forward.indexOf(waitFor("learnHelpButton")) >= 0,
                   "Tab reaches the page's back and help: " + forward.map(what).join(", "))
            compare(round(Qt.Key_Backtab).map(what).join(", "), forward.slice().reverse().map(what).join(", "),
                    "Shift+Tab goes round the stops of Tab backwards")
        }

        // Tab reaches every control a learner can tap, these included.
        function test_tabReachesTheControl_data() {
            return [
                {tag: "sign-up form's privacy link", location: "/onboarding", ready: "onboardingPager",
                 steps: ["onboarding:8:0"], target: "onboardingPrivacyLine"},
                {tag: "account pencil of the settings", location: "/settings/preferences", ready: "openAccountButton",
                 email: "learner@example.com", target: "openAccountButton"},
                {tag: "chevron of the stack's advice", location: "/stack", ready: "optionsToggle", target: "optionsToggle"},
                {tag: "turned card's view action", location: "/learn?mode=review", ready: "flipCardButton",
                 steps: ["tap:flipCardButton"], target: "cardViewButton"},
                {tag: "turned card's edit action", location: "/learn?mode=review", ready: "flipCardButton",
                 steps: ["tap:flipCardButton"], target: "cardEditButton"},
                {tag: "turned card's sound", location: "/learn?mode=review", ready: "flipCardButton",
                 steps: ["tap:flipCardButton"], target: "learnAudioButton"},
                {tag: "turned card's example sound", location: "/learn?mode=review", ready: "flipCardButton",
                 steps: ["turnUntil:speakExampleButton"], target: "speakExampleButton"},
            ]
        }
        function test_tabReachesTheControl(data) {
            // The card's coach marks would hold the keyboard.
            openApp(data.location, 390, 844, data.email, ["flashcard_eval", "flashcard_review", "card_too_difficult"])
            waitFor(data.ready)
            runSteps(data.steps)
            const target = waitFor(data.target)
            settle()
            const window = scene.Window.window
            const reached = []
            for (let i = 0; i < 80; ++i) {
                keyClick(Qt.Key_Tab)
                let focused = window.activeFocusItem
                for (let p = focused; p; p = p.parent) {
                    if (p === target)
                        return
                }
                reached.push(focused ? (focused.objectName || String(focused)) : "nothing")
            }
            fail(data.target + " is never reached; Tab goes through " + reached.join(", "))
        }
    }
}
