import QtQuick
import QtTest
import Tolva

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
        id: slotsComponent
        Item {
            property alias exercise: model
            property alias slots: line
            width: 200
            WritingExerciseModel { id: model }
            WritingSlots { id: line; exercise: model }
        }
    }
    Component {
        id: correctionComponent
        Item {
            width: 300
            property alias line: correction
            WritingCorrection { id: correction }
        }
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
            compare(gap.height, 1)
            const fixed = createTemporaryObject(cellComponent, scene, { text: "?" })
            compare(fixed.height, 30)
        }

        function cellsOf(line, name) {
            const out = []
            for (let i = 0; i < line.children.length; ++i)
                if (line.children[i].objectName === name)
                    out.push(line.children[i])
            return out
        }

        // In a line 200 wide: a word is never cut between two lines, and a gap at a break adds
        // no line of its own.
        function test_answerLineBreaksOnlyBetweenWords_data() {
            return [
                { tag: "good evening", answer: "good evening", rows: [[0, 4], [4, 11]], height: 69 },
                { tag: "trailing gap", answer: "go (informal), went", rows: [[0, 2]], height: 30.5, width: 50 },
                { tag: "one word", answer: "evening", rows: [[0, 7]], height: 30.5 },
            ]
        }
        function test_answerLineBreaksOnlyBetweenWords(data) {
            const holder = createTemporaryObject(slotsComponent, scene)
            if (data.width)
                holder.width = data.width
            holder.exercise.build(data.answer)
            const line = holder.slots
            tryCompare(line, "implicitHeight", data.height)
            const blanks = cellsOf(line, "writingBlank")
            for (const row of data.rows)
                for (let i = row[0]; i < row[1]; ++i)
                    compare(blanks[i].y, blanks[row[0]].y, data.answer + ": blank " + i + " on the row of its word")
            for (let r = 1; r < data.rows.length; ++r)
                verify(blanks[data.rows[r][0]].y > blanks[data.rows[r - 1][0]].y)
            for (const fixed of cellsOf(line, "writingFixed"))
                verify(!fixed.isWords)
        }

        // A long correction wraps between words inside the card; runs of blanks are all shown.
        function test_correctionWrapsBetweenWords() {
            const holder = createTemporaryObject(correctionComponent, scene)
            const line = holder.line
            line.isWords = true
            line.spans = [{ kind: 0, text: "we" }]
            const oneLine = line.contentHeight
            line.spans = [{ kind: 0, text: "we are " }, { kind: -1, text: "going " }, { kind: 0, text: "to the station this " },
                          { kind: +1, text: "evening" }]
            tryVerify(() => line.contentHeight > 1.5 * oneLine, 5000, "wraps")
            verify(line.contentWidth <= line.width, "no line wider than the card")
            line.spans = [{ kind: -1, text: "    " }, { kind: +1, text: "go" }]
            compare((line.text.match(/&nbsp;/g) || []).length, 4)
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
            tryVerify(() => TolvaHaptics.callNames().indexOf("retry") >= 0, 5000, "the shake plays the retry haptic")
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
            tryVerify(() => body.model.deckCardId !== first)
            compare(body.model.exercise.blanksRemaining, 3, "a fresh exercise")
        }

        function test_noExerciseShowsOnlyTheVerdicts() {
            const body = makeBody("(remark)")
            verify(!body.model.hasExercise)
            verify(findChild(body, "writingVerdictsOnly").visible)
        }
    }
}
