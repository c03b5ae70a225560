import QtQuick
import QtTest
import Tolva
import Tolva.Models

Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: bodyComponent
        WritingBody { width: 390; height: 800; standalone: true }
    }
    Component {
        id: cellComponent
        WritingSlotCell {}
    }
    Component {
        id: tileComponent
        WritingKeyTile {}
    }

    TestCase {
        name: "WritingBody"
        when: windowShown

        function init() {
            TolvaHaptics.clear()
        }

        // Index of the free key with `text`.
        function keyOf(exercise, text) {
            const keys = exercise.keys
            for (let i = 0; i < keys.rowCount(); ++i) {
                const idx = keys.index(i, 0)
                if (keys.data(idx, Qt.UserRole + 1) === text && !keys.data(idx, Qt.UserRole + 2))
                    return i
            }
            return -1
        }

        function makeBody(back) {
            const body = createTemporaryObject(bodyComponent, scene)
            body.model.showPreview({ id: 9, original: back, translation: "prompt" }, false, 3)
            return body
        }

        function test_blankWidths_data() {
            return [
                { tag: "go in words", words: true, expected: "go", width: 44 },
                { tag: "house in words", words: true, expected: "house", width: 70 },
                { tag: "long word", words: true, expected: "abcdefghijklmnopqrst", width: 220 },
                { tag: "letter", words: false, expected: "é", width: 22 },
            ]
        }
        function test_blankWidths(data) {
            const cell = createTemporaryObject(cellComponent, scene, { isBlank: true, isWords: data.words, expected: data.expected })
            compare(cell.width, data.width)
        }

        function test_gapsAndFixedText() {
            const gap = createTemporaryObject(cellComponent, scene, { isGap: true, text: " " })
            compare(gap.width, 14)
            const fixed = createTemporaryObject(cellComponent, scene, { text: "?" })
            compare(fixed.height, 30)
        }

        function test_usedKeyCannotBeTapped() {
            let taps = 0
            const tile = createTemporaryObject(tileComponent, scene, { label: "a", used: true, action: () => ++taps })
            waitForRendering(tile)
            mouseClick(tile)
            compare(taps, 0)
            compare(tile.width, 46)
            const backspace = createTemporaryObject(tileComponent, scene, { isBackspace: true })
            compare(backspace.width, 46)
        }

        function test_lastRightPieceTurnsTheCard() {
            const body = makeBody("cat")
            const ex = body.model.exercise
            verify(findChild(body, "writingHintButton"), "hint offered at first")
            body.model.tapKey(keyOf(ex, "c"))
            body.model.tapKey(keyOf(ex, "a"))
            verify(!body.model.flipped)
            body.model.tapKey(keyOf(ex, "t"))
            verify(body.model.flipped, "the card turns by itself")
            compare(TolvaHaptics.callNames(), ["select", "select", "flip"])
            verify(ex.isCorrect)
            tryCompare(findChild(body, "learnDeck"), "flipProgress", 1)
            const verdicts = findChild(body, "writingVerdicts")
            compare(findChild(verdicts, "verdictRight").elevation, 6, "right is suggested")
            compare(findChild(verdicts, "verdictWrong").elevation, 0)
            // Backspace never turns the card back.
            body.model.backspace()
            verify(body.model.flipped)
        }

        function test_wrongAnswerShakesAndShowsTheCorrection() {
            const body = makeBody("dog")
            const ex = body.model.exercise
            body.model.tapKey(keyOf(ex, "g"))
            body.model.tapKey(keyOf(ex, "o"))
            body.model.tapKey(keyOf(ex, "d"))
            verify(body.model.flipped)
            verify(!ex.isCorrect)
            tryVerify(() => TolvaHaptics.callNames().indexOf("retry") >= 0, 1000, "the shake plays the retry haptic")
            const correction = findChild(body, "writingCorrection")
            verify(correction && correction.visible)
            verify(correction.text.indexOf("line-through") >= 0)
            verify(correction.text.indexOf("underline") >= 0)
            const verdicts = findChild(body, "writingVerdicts")
            compare(findChild(verdicts, "verdictWrong").elevation, 6, "wrong is suggested")
            compare(findChild(verdicts, "verdictRight").elevation, 0)
        }

        function test_hintGoesOnceUsed() {
            const body = makeBody("cat")
            body.model.useHint()
            compare(body.model.exercise.blanksRemaining, 2)
            verify(!body.model.exercise.canHint)
            wait(0)
            verify(!findChild(body, "writingHintButton"))
        }

        function test_aVerdictAnswersOnceAndBringsANewExercise() {
            const body = makeBody("cat")
            body.model.turnCard()
            const first = body.model.deckCardId
            body.model.verdict(true)
            body.model.verdict(false)
            // Read at once: the answer that follows may play its own feedback later.
            compare(TolvaHaptics.callNames(), ["flip", "retry"], "the second verdict was ignored")
            tryVerify(() => body.model.deckCardId !== first, 1000)
            compare(body.model.exercise.blanksRemaining, 3, "a fresh exercise")
        }

        function test_noExerciseShowsOnlyTheVerdicts() {
            const body = makeBody("(remark)")
            verify(!body.model.hasExercise)
            verify(findChild(body, "writingVerdictsOnly").visible)
        }
    }
}
