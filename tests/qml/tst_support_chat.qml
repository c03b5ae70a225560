import QtQuick
import QtTest
import Tolva

// The support chat screen against local pages on 127.0.0.1, through the web client and the
// container's chat view, with the real web engine (offscreen).
Item {
    id: scene
    width: 390
    height: 844

    SupportChatModel { id: chat }

    Component {
        id: screenComponent
        SupportChatScreen {}
    }
    Component {
        id: layerComponent
        SupportChatLayer {}
    }

    TestCase {
        name: "SupportChat"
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

        function openScreen(helpdesk) {
            testHooks.openSupportChat(helpdesk)
            tryVerify(() => chat.shown, 10000, "the page answered, so the chat is shown")
            const screen = createTemporaryObject(screenComponent, scene, {chat: chat, width: scene.width, height: scene.height})
            verify(screen)
            verify(findNamed(screen, "supportChatLoading").visible)
            // The engine's first start can take a while on a loaded machine.
            tryCompare(screen, "pageState", "ready", 60000)
            return screen
        }

        function pageValue(web, expression) {
            let result = undefined
            web.runJavaScript(expression, function(value) { result = value })
            tryVerify(() => result !== undefined, 10000)
            return result
        }

        function cleanup() {
            chat.close()
        }

        function test_sessionAndTitle_data() {
            return [
                {tag: "chat", helpdesk: false, title: "Contact us", query: "website_id=site-1&user_email=ana%40x.fr",
                 session: {data: {tolva_version: "11.17", build_number: "36", original: "en", translation: "fr",
                                  type_version: "-lite", card_id: "812", card_original: "la casa", card_translation: "-",
                                  request: "-", report_id: "2026-05-04T09:30:00.000Z"},
                           segments: ["en", "-lite"]}},
                {tag: "help centre", helpdesk: true, title: "Help", query: "website_id=site-1", session: null},
            ]
        }
        function test_sessionAndTitle(data) {
            const screen = openScreen(data.helpdesk)
            const web = findNamed(screen, "supportChatWebView")
            compare(web.url.toString().split("?")[1], data.query)
            compare(findNamed(screen, "supportChatTitle").text, data.title)
            // What the page's own script saw when it started.
            compare(JSON.parse(web.title), data.session)
            tryCompare(findNamed(screen, "supportChatLoading"), "visible", false)
            verify(!findNamed(screen, "supportChatError").parent.visible)
        }

        function test_sessionTextSentAfterLoadReachesTheLoadedPage() {
            const screen = openScreen(false)
            const web = findNamed(screen, "supportChatWebView")
            testHooks.addSupportSessionText("request", "refund")
            tryVerify(() => pageValue(web, "window.tolvaSupportSession.data.request") === "refund", 10000)
            // The page was not loaded again.
            compare(JSON.parse(web.title).data.request, "-")
        }

        function test_theLayerLoadsTheScreenOnlyWhileTheChatIsShown() {
            const layer = createTemporaryObject(layerComponent, scene, {width: scene.width, height: scene.height})
            verify(layer)
            const loader = findNamed(layer, "supportChatLoader")
            compare(loader.item, null)
            testHooks.openSupportChat(false)
            tryVerify(() => loader.item !== null, 10000)
            compare(loader.item.objectName, "supportChatScreen")
            verify(loader.item.activeFocus)
            tryCompare(loader.item, "pageState", "ready", 60000)
            mouseClick(findNamed(loader.item, "supportChatClose"))
            compare(loader.item, null)
        }

        function test_closeControlAndEscapeCloseTheChat_data() {
            return [{tag: "close control", escape: false}, {tag: "escape key", escape: true}]
        }
        function test_closeControlAndEscapeCloseTheChat(data) {
            const screen = openScreen(false)
            screen.forceActiveFocus()
            if (data.escape)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(findNamed(screen, "supportChatClose"))
            verify(!chat.shown)
        }
    }
}
