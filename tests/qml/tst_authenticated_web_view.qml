import QtQuick
import QtTest
import Tolva

// The authenticated web view on a local academy page with the real web engine (offscreen):
// bridge messages of the academy's own origin arrive, those of a frame of another origin do not.
Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: viewComponent
        AuthenticatedWebView { title: "Academy" }
    }

    SignalSpy { id: externalSpy; signalName: "externalLinkRequested" }

    TestCase {
        name: "AuthenticatedWebView"
        when: windowShown

        function test_bridgeTakesMessagesOfTheAcademyOriginOnly() {
            const view = createTemporaryObject(viewComponent, scene, {width: scene.width, height: scene.height})
            verify(view)
            externalSpy.target = view.model
            testHooks.startAcademyView(view.model, "/academy")
            tryVerify(() => view.webView !== null, 10000, "the address was resolved")
            // The engine's first start can take a while on a loaded machine.
            tryVerify(() => !view.model.loading || view.model.failed, 60000)
            if (view.model.failed)
                skip("the web engine could not load a page here")
            const wanted = ["https://own.example/window", "https://own.example/object", "https://own.example/direct"]
            const seen = () => externalSpy.signalArguments.map(a => a[0])
            tryVerify(() => wanted.every(u => seen().indexOf(u) >= 0), 20000, "own-origin messages arrive")
            // The frame posts as often as the page: a few more rounds of the page's own messages.
            const before = externalSpy.count
            tryVerify(() => externalSpy.count >= before + 3 * wanted.length, 20000, "three more rounds of the page's messages")
            for (const url of seen())
                verify(url.indexOf("https://own.example/") === 0, url)
        }
    }
}
