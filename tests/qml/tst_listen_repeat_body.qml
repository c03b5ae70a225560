import QtQuick
import QtTest
import Tolva

Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: bodyComponent
        ListenRepeatBody { width: 390; height: 800; standalone: true }
    }

    TestCase {
        name: "ListenRepeatBody"
        when: windowShown

        function makeBody(turned) {
            const body = createTemporaryObject(bodyComponent, scene)
            body.model.showPreview({ id: 3, original: "Bonjour", translation: "Hello" }, turned, 2)
            return body
        }

        function texts(item, out) {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (c.visible && c.text !== undefined && typeof c.text === "string" && c.text !== "")
                    out.push(c.text)
                texts(c, out)
            }
            return out
        }

        function test_frontShowsNoCardText() {
            const body = makeBody(false)
            const front = findChild(body, "listenFront")
            verify(front)
            const shown = texts(front, [])
            verify(shown.indexOf("Bonjour") < 0 && shown.indexOf("Hello") < 0, shown.join("|"))
            compare(findChild(body, "recordButton").label, Messages.texts.repeatAndRecord)
            verify(findChild(body, "flipCardButton").visible)
        }

        function test_backShowsTextsAndDisablesListenYouWithoutTake() {
            const body = makeBody(true)
            tryVerify(() => findChild(body, "listenBack") !== null)
            const shown = texts(findChild(body, "listenBack"), [])
            verify(shown.indexOf("Bonjour") >= 0)
            verify(!findChild(body, "listenYouButton").tappable)
            verify(findChild(body, "nextButton").visible)
            verify(findChild(body, "againButton").visible)
        }

        function test_againTurnsTheCardBack() {
            const body = makeBody(true)
            body.model.again()
            verify(!body.model.flipped)
            tryVerify(() => findChild(body, "listenFront") !== null)
        }
    }
}
