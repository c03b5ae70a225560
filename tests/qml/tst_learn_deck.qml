import QtQuick
import QtTest
import Tolva

Item {
    id: scene
    width: 390
    height: 700

    Component {
        id: deckComponent
        LearnDeck {
            width: 390
            height: 600
            remaining: 10
            front: Component { Rectangle { objectName: "frontFace"; color: "white" } }
            back: Component { Rectangle { objectName: "backFace"; color: "grey" } }
        }
    }

    TestCase {
        name: "LearnDeck"
        when: windowShown

        function makeDeck(props) {
            const deck = createTemporaryObject(deckComponent, scene, props || {})
            verify(deck)
            return deck
        }

        function backCards(deck) {
            const found = []
            for (let i = 0; i < deck.children.length; ++i)
                if (deck.children[i].objectName.startsWith("deckBackCard"))
                    found.push(deck.children[i])
            return found
        }

        function test_backCardsFollowRemaining_data() {
            return [
                { tag: "last card", remaining: 1, names: [] },
                { tag: "two cards", remaining: 2, names: ["deckBackCard1"] },
                { tag: "many cards", remaining: 10, names: ["deckBackCard3", "deckBackCard2", "deckBackCard1"] },
            ]
        }
        function test_backCardsFollowRemaining(data) {
            const deck = makeDeck({ cardId: 1, remaining: data.remaining })
            tryCompare(deck, "entranceProgress", 1)
            // Deepest first in paint order.
            compare(backCards(deck).map(c => c.objectName), data.names)
        }

        function test_backCardsSettleUpwardOnEntrance() {
            const deck = makeDeck({ cardId: 1 })
            const cards = backCards(deck)
            compare(cards[2].y, 14, "at the start every card sits 14 down")
            tryCompare(deck, "entranceProgress", 1)
            compare(cards.map(c => Math.round(c.y * 100) / 100), [0, 4, 9])
            compare(cards.map(c => c.x), [29, 22, 15])
            compare(cards[0].height, 600 - 0 - 24)
            fuzzyCompare(cards[0].opacity, 1, 1e-6)
        }

        function test_onlyOneFaceAndTheBackAfterHalfTurn() {
            const deck = makeDeck({ cardId: 1 })
            compare(deck.face.objectName, "frontFace")
            deck.flipProgress = 0.5
            compare(deck.angle, Math.PI / 2)
            compare(deck.face.objectName, "frontFace", "exactly half-way still shows the front")
            deck.flipProgress = 0.501
            compare(deck.face.objectName, "backFace")
            wait(0)
            verify(!findChild(deck, "frontFace"), "one face in the tree")
        }

        function test_flipCallsBackOnlyTowardTheBack() {
            let calls = 0
            const deck = makeDeck({ cardId: 1, flippedAction: () => ++calls })
            deck.flipped = true
            compare(calls, 1)
            tryCompare(deck, "flipProgress", 1)
            compare(deck.face.objectName, "backFace")
            deck.flipped = false
            compare(calls, 1, "turning back gives no callback")
            tryCompare(deck, "flipProgress", 0)
            compare(deck.face.objectName, "frontFace")
        }

        function test_startsTurnedWhenTheCardIsTurned() {
            const deck = makeDeck({ cardId: 1, flipped: true })
            compare(deck.flipProgress, 1)
            compare(deck.face.objectName, "backFace")
        }

        function test_secondSwipeOutDoesNothing() {
            let answers = []
            const deck = makeDeck({ cardId: 1 })
            verify(deck.swipeOut(-1, () => answers.push("left")))
            verify(!deck.swipeOut(1, () => answers.push("right")), "a swipe already runs")
            compare(deck.swipeDirection, -1)
            tryCompare(deck, "swipeProgress", 1)
            tryCompare(deck, "swiping", false)
            compare(answers, ["left"], "one answer for the card")
            verify(deck.faceOpacity < 0.001)
            // Once finished, the next swipe runs again.
            verify(deck.swipeOut(1, () => answers.push("again")))
            tryCompare(deck, "swiping", false)
            compare(answers, ["left", "again"])
        }

        function test_newCardResetsAndArrives() {
            let arrivals = 0
            const deck = makeDeck({ cardId: 1, arriveAction: () => ++arrivals })
            tryCompare(deck, "entranceProgress", 1)
            compare(arrivals, 1, "after the first frame")
            deck.flipped = true
            tryCompare(deck, "flipProgress", 1)
            deck.swipeOut(1)
            tryCompare(deck, "swiping", false)
            deck.flipped = false
            deck.cardId = 2
            compare(deck.swipeProgress, 0)
            compare(deck.flipProgress, 0, "no turn animation for a new card")
            verify(deck.entranceProgress < 1)
            tryCompare(deck, "entranceProgress", 1)
            compare(arrivals, 2)
            deck.cardId = 2
            compare(deck.entranceProgress, 1, "same card: no entrance")
            // An arrival is called later in the same way as this: in order, before it.
            let after = false
            Qt.callLater(() => { after = true })
            tryVerify(() => after)
            compare(arrivals, 2, "same card: nothing")
        }
    }
}
