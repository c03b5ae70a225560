import QtQuick
import QtTest
import Tolva

// The learning stack's list around its cards: the options above them, the button for more cards
// under them, and for an empty stack the advice (or the missing-content view) in their place.
Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: screenComponent
        LearningStackScreen { width: scene.width; height: scene.height }
    }

    TestCase {
        name: "LearningStack"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name && item.visible)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function waitFor(screen, name) {
            tryVerify(() => findNamed(screen, name) !== null, 5000, name)
            return findNamed(screen, name)
        }
        function topOf(item) { return item.mapToItem(null, 0, 0).y }
        function bottomOf(item) { return item.mapToItem(null, 0, item.height).y }

        function cleanup() {
            testHooks.restoreContainer()
        }

        // A course with cards to learn: the options, then the cards, then the button that adds
        // five more.
        function test_optionsAboveAndMoreCardsUnderTheCards() {
            verify(testHooks.useSeededCourse())
            testHooks.useScreenContainer("", false)
            const screen = createTemporaryObject(screenComponent, scene)
            const list = waitFor(screen, "stackList")
            const first = waitFor(screen, "stackCard_0")
            const options = waitFor(screen, "optionsPanel")
            verify(options.width > scene.width / 2, "the options take the list's width: " + options.width)
            // Where the list puts its rows settles at its next polish, which a loaded machine may
            // not have run yet.
            tryVerify(() => bottomOf(options) <= topOf(first), 5000, "the options above the first card")
            const rows = screen.model.cards.rowCount()
            verify(rows > 0)
            list.positionViewAtEnd()
            const more = waitFor(screen, "moreCardsButton")
            const last = waitFor(screen, "stackCard_" + (rows - 1))
            tryVerify(() => topOf(more) >= bottomOf(last), 5000, "the button under the last card")
            verify(findNamed(screen, "emptyStack") === null)
            mouseClick(more)
            tryVerify(() => screen.model.cards.rowCount() > rows, 5000)
        }

        // An empty stack says why in the room under the options, without the button for more
        // cards: every card learnt gives the advice, a course without cards the missing-content
        // view with its retry.
        function test_anEmptyStackExplainsItself_data() {
            return [
                {tag: "every card learnt", text: "emptyStackText", retry: false, statements: [
                    "INSERT INTO card (id, category, level, original, translation) VALUES (1, '11', 1, 'aller', 'go')",
                    "INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, previousEFactor, "
                        + "eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, nbOK, nbKO, tState, favourite) "
                        + "VALUES (1, 0, 0, 3, 0, 0, 0, 2.5, 2.5, 2, 1, 0, 0, 0, 2, 0, 1, 0)",
                    "UPDATE card SET card_stat_id = id WHERE id = 1"]},
                {tag: "no cards", text: "missingContentText", retry: true, statements: []},
            ]
        }
        function test_anEmptyStackExplainsItself(data) {
            testHooks.useCourse(data.statements)
            testHooks.useScreenContainer("", false)
            const screen = createTemporaryObject(screenComponent, scene)
            const list = waitFor(screen, "stackList")
            const text = waitFor(screen, data.text)
            verify(text.text !== "")
            const empty = waitFor(screen, "emptyStack")
            verify(topOf(empty) >= bottomOf(waitFor(screen, "optionsPanel")), "the advice under the options")
            verify(bottomOf(empty) >= bottomOf(list) - 1, "the advice fills the list's room: " + bottomOf(empty) + " < " + bottomOf(list))
            compare(findNamed(screen, "retryContentButton") !== null, data.retry)
            compare(findNamed(screen, "moreCardsButton"), null)
            compare(findNamed(screen, "stackCard_0"), null)
        }
    }
}
