import QtQuick
import QtTest
import Tolva

// Tab walks through each card body, front and back, and the layout stays as it was: the focus
// ring shows around the control that has the focus and moves nothing.
Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: flashcardComponent
        LearnFlashcardBody { width: 390; height: 800; mode: "review"; standalone: true }
    }
    Component {
        id: writingComponent
        WritingBody { width: 390; height: 800; standalone: true }
    }
    Component {
        id: listenComponent
        ListenRepeatBody { width: 390; height: 800; standalone: true }
    }

    TestCase {
        name: "CardBodiesKeyboard"
        when: windowShown

        // Every visible item under `root` with its box in its parent. A page that scrolls to
        // show the focused control moves its content item: that one is left out.
        function boxes(root) {
            const out = new Map()
            const walk = (item) => {
                if (!item.visible)
                    return
                const parent = item.parent
                const scrolled = parent && parent.contentItem === item && parent.contentY !== undefined
                if (!scrolled && item.objectName !== "focusRing")
                    out.set(item, [item.x, item.y, item.width, item.height].map(v => Math.round(v * 10) / 10).join(","))
                for (let i = 0; i < item.children.length; ++i)
                    walk(item.children[i])
            }
            walk(root)
            return out
        }
        function within(item, root) {
            for (let p = item; p; p = p.parent) {
                if (p === root)
                    return true
            }
            return false
        }

        function test_tabMovesNothing_data() {
            const card = {id: 5, original: "la fraise", translation: "the strawberry",
                          txtOriginal: "J'ai cueilli des fraises ce matin.", txtTranslation: "I picked strawberries this morning."}
            return [
                {tag: "flashcard front", component: flashcardComponent, card: card, turned: false},
                {tag: "flashcard back", component: flashcardComponent, card: card, turned: true},
                {tag: "writing", component: writingComponent, card: {id: 9, original: "the house", translation: "la maison"}, turned: false},
                {tag: "listen and repeat front", component: listenComponent, card: card, turned: false},
                {tag: "listen and repeat back", component: listenComponent, card: card, turned: true},
            ]
        }
        function test_tabMovesNothing(data) {
            const body = createTemporaryObject(data.component, scene)
            body.model.showPreview(data.card, data.turned, 4)
            // Until the card has come in and turned, and stands still.
            const deck = findChild(body, "learnDeck")
            verify(deck)
            tryVerify(() => deck.entranceProgress === 1 && deck.flipProgress === (data.turned ? 1 : 0) && !deck.swiping,
                      5000, "the card has come in")
            let before = null
            tryVerify(() => {
                const now = boxes(body)
                const same = before !== null && now.size === before.size && [...now].every(([k, v]) => before.get(k) === v)
                before = now
                return same
            }, 5000, "the card stands still")
            body.forceActiveFocus()
            const reached = []
            for (let press = 0; press < 12; ++press) {
                keyClick(Qt.Key_Tab)
                // The positioners lay out again before the next frame.
                waitForItemPolished(body)
                wait(0)
                const focused = scene.Window.activeFocusItem
                if (!focused || !within(focused, body))
                    continue
                if (reached.indexOf(focused) < 0)
                    reached.push(focused)
                const after = boxes(body)
                for (const [item, box] of before) {
                    if (after.has(item))
                        compare(after.get(item), box, (item.objectName || item.toString()) + " moved when "
                                + (focused.objectName || focused.Accessible.name || focused.toString()) + " took the focus")
                }
            }
            verify(reached.length > 0, "Tab reaches a control of the card")
        }
    }
}
