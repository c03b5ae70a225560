import QtQuick
import QtTest
import Tolva

// The account screen over a container of its own whose synchronisation controller records the
// requests and answers as each test says (testHooks.useScreenContainer).
Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: screenComponent
        AccountScreen { width: 390; height: 844 }
    }

    TestCase {
        name: "AccountScreen"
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
        function findInWindow(name) {
            return findNamed(scene.Window.contentItem, name)
        }
        function typeInto(field, text) {
            mouseClick(field.input)
            tryVerify(() => field.input.activeFocus)
            for (const ch of text)
                keyClick(ch)
        }
        // The address as it reads: its text breaks only at the zero-width spaces between its parts.
        function shownAddress(item) {
            return item.text.replace(/\u200B/g, "")
        }
        function openScreen(accountEmail) {
            testHooks.useScreenContainer(accountEmail, false)
            const screen = createTemporaryObject(screenComponent, scene)
            tryVerify(() => findNamed(screen, accountEmail === "" ? "accountSignInForm" : "accountCard") !== null)
            return screen
        }
        function signIn(screen, email, password) {
            typeInto(findNamed(screen, "accountEmailField"), email)
            typeInto(findNamed(screen, "accountPasswordField"), password)
            mouseClick(findNamed(screen, "accountConnectButton"))
        }

        function cleanup() {
            testHooks.restoreContainer()
        }

        // The e-mail goes trimmed and the password as typed. An accepted sign-in shows the
        // account card with its report and forgets the typed password; a refused one keeps
        // the form, the password and says why.
        function test_signIn_data() {
            return [
                {tag: "accepted", failCode: "", signedIn: true},
                {tag: "refused password", failCode: "syncKoAuth", signedIn: false,
                 error: Messages.texts.syncFailWrongPasswordDescription},
                {tag: "server unavailable", failCode: "serverUnavailable", signedIn: false,
                 error: Messages.texts.unavailableErrorMsg},
            ]
        }
        function test_signIn(data) {
            const screen = openScreen("")
            testHooks.answerSyncWith(data.failCode, false)
            signIn(screen, " ana@x.fr ", "open sesame ")
            compare(testHooks.syncRequests(), ["connect ana@x.fr open sesame "])
            const password = findNamed(screen, "accountPasswordField")
            if (data.signedIn) {
                tryVerify(() => findNamed(screen, "accountCard") !== null)
                compare(shownAddress(findNamed(screen, "accountEmail")), "ana@x.fr")
                verify(findNamed(screen, "accountSyncReport") !== null)
                verify(findNamed(screen, "accountSignInForm") === null)
                compare(password.text, "")
                verify(findNamed(screen, "accountError") === null)
            } else {
                tryVerify(() => findNamed(screen, "accountError") !== null)
                compare(findNamed(screen, "accountError").text, data.error)
                verify(findNamed(screen, "accountSignInForm") !== null)
                compare(password.text, "open sesame ")
                verify(findNamed(screen, "accountSyncReport") === null)
            }
        }

        // While a sign-in runs the button says so and a second press sends nothing.
        function test_oneSignInAtATime() {
            const screen = openScreen("")
            testHooks.answerSyncWith("", true)
            signIn(screen, "ana@x.fr", "pw")
            const button = findNamed(screen, "accountConnectButton")
            tryCompare(button, "label", Messages.texts.synchronizeInProgress)
            mouseClick(button)
            compare(testHooks.syncRequests().length, 1)
            testHooks.releaseSync()
            tryVerify(() => findNamed(screen, "accountCard") !== null)
            compare(testHooks.syncRequests().length, 1)
        }

        // Signed in: the sync button synchronises the saved account; changing account asks
        // first, and only a confirmation brings the form, whose sign-in shows the new account.
        function test_signedInSyncAndChangeOfAccount() {
            const screen = openScreen("ana@x.fr")
            compare(shownAddress(findNamed(screen, "accountEmail")), "ana@x.fr")
            mouseClick(findNamed(screen, "accountSyncButton"))
            compare(testHooks.syncRequests(), ["sync"])
            tryVerify(() => findNamed(screen, "accountSyncReport") !== null)

            mouseClick(findNamed(screen, "accountChangeButton"))
            tryVerify(() => findInWindow("cancelButton") !== null)
            compare(findInWindow("dialogTitle").text, Messages.texts.changeAccount)
            mouseClick(findInWindow("cancelButton"))
            tryVerify(() => findInWindow("cancelButton") === null)
            verify(findNamed(screen, "accountCard") !== null)

            mouseClick(findNamed(screen, "accountChangeButton"))
            tryVerify(() => findInWindow("confirmButton") !== null)
            mouseClick(findInWindow("confirmButton"))
            tryVerify(() => findNamed(screen, "accountSignInForm") !== null)
            verify(findNamed(screen, "accountCard") === null)
            verify(findNamed(screen, "accountSyncReport") === null, "the last account's report goes with it")

            signIn(screen, "ben@x.fr", "pw")
            tryVerify(() => findNamed(screen, "accountCard") !== null)
            tryVerify(() => shownAddress(findNamed(screen, "accountEmail")) === "ben@x.fr")
            compare(testHooks.syncRequests(), ["sync", "connect ben@x.fr pw"])
        }

        // Signed in on a device that does not remember the password: Enter in its field
        // synchronises with it, as the button does.
        function test_enterInTheAskedPasswordSynchronises() {
            testHooks.useCourse([])
            const screen = openScreen("ana@x.fr")
            tryVerify(() => findNamed(screen, "accountSyncPasswordField") !== null)
            typeInto(findNamed(screen, "accountSyncPasswordField"), "open sesame")
            keyClick(Qt.Key_Return)
            compare(testHooks.syncRequests(), ["connect ana@x.fr open sesame"])
            tryVerify(() => findNamed(screen, "accountSyncReport") !== null)
            keepsTheKeyboardAndSaysTheReport(screen)
        }

        // The field that held the keyboard hides once signed in: the keyboard goes on to the
        // sync button, and a screen reader says the report at once.
        function keepsTheKeyboardAndSaysTheReport(screen) {
            const window = scene.Window.window
            tryVerify(() => findNamed(screen, "accountSyncButton").activeFocus, 5000,
                      "the keyboard is on " + window.activeFocusItem)
            const report = findNamed(screen, "accountSyncReport")
            const notices = () => findAll(report, item => item.Accessible.role === Accessible.Notification && item.visible)
            tryVerify(() => notices().length === 1)
            compare(notices()[0].Accessible.name, findNamed(report, "accountSyncReportText").text)
            verify(notices()[0].Accessible.name !== "")
        }
        function findAll(item, test) {
            let found = test(item) ? [item] : []
            const children = item.children || []
            for (let i = 0; i < children.length; ++i)
                found = found.concat(findAll(children[i], test))
            return found
        }

        // Signed in with Enter in the form's password: the same.
        function test_enterInTheFormSignsInAndKeepsTheKeyboard() {
            const screen = openScreen("")
            testHooks.answerSyncWith("", false)
            typeInto(findNamed(screen, "accountEmailField"), "ana@x.fr")
            typeInto(findNamed(screen, "accountPasswordField"), "pw")
            keyClick(Qt.Key_Return)
            compare(testHooks.syncRequests(), ["connect ana@x.fr pw"])
            tryVerify(() => findNamed(screen, "accountSyncReport") !== null)
            keepsTheKeyboardAndSaysTheReport(screen)
        }

        // The forgotten-password dialog starts from the address typed in the form.
        function test_forgottenPasswordStartsFromTheTypedAddress() {
            const screen = openScreen("")
            typeInto(findNamed(screen, "accountEmailField"), "  ana@x.fr ")
            mouseClick(findNamed(screen, "accountForgotPassword"))
            tryVerify(() => findInWindow("passwordResetEmail") !== null)
            compare(findInWindow("passwordResetEmail").text, "ana@x.fr")
            mouseClick(findInWindow("passwordResetCancel"))
            tryVerify(() => findInWindow("passwordResetEmail") === null)
            compare(testHooks.syncRequests(), [])
        }

        // This platform has no outside identity service: the button is not offered.
        function test_outsideIdentityIsOfferedOnlyWhereAvailable() {
            const screen = openScreen("")
            compare(findNamed(screen, "appleSignInFace"), null)
            verify(findNamed(screen, "accountEmailField") !== null)
        }

        // Made from its file with a function as `onPressed` (the onboarding's account pages do
        // so), the button runs it on a press, by pointer and by the screen reader's action.
        function test_outsideIdentityButtonMadeFromItsFileRunsTheGivenFunction() {
            testHooks.offerOutsideIdentity()
            testHooks.useScreenContainer("", false)
            let presses = 0
            const loader = createTemporaryQmlObject("import QtQuick; Loader { width: 390 }", scene)
            loader.setSource("qrc:/Tolva/Screens/features/account_screens/AppleSignInButton.qml",
                             {onPressed: function() { presses += 1 }})
            tryVerify(() => loader.status === Loader.Ready && loader.item.visible)
            const face = findNamed(loader.item, "appleSignInFace")
            mouseClick(face)
            compare(presses, 1)
            verify(testHooks.screenReaderPress(face))
            compare(presses, 2)
        }

        // Where the service is offered but fails, the button says so below it.
        function test_outsideIdentityFailureIsShown() {
            testHooks.offerOutsideIdentity()
            const screen = openScreen("")
            mouseClick(findNamed(screen, "appleSignInFace"))
            tryVerify(() => findNamed(screen, "appleSignInError") !== null)
            compare(findNamed(screen, "appleSignInError").text, Messages.texts.loginWithAppleError)
            verify(findNamed(screen, "appleSignInFace") !== null, "usable again")
            compare(testHooks.syncRequests(), [])
        }
    }
}
