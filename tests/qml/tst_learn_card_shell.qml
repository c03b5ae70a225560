import QtQuick
import QtTest
import Tolva

Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: verdictComponent
        VerdictActions { width: 390 }
    }
    Component {
        id: cardComponent
        LearnCard { width: 390; height: 500 }
    }
    Component {
        id: transcriptComponent
        CardTranscript { width: 300 }
    }

    TestCase {
        name: "LearnCardShell"
        when: windowShown

        function pillShadow(actions, name) {
            return findChild(actions, name)
        }

        function test_verdictsEmphasiseTheSuggestion_data() {
            return [
                { tag: "none", suggestion: undefined, wrong: 0, right: 0 },
                { tag: "right", suggestion: true, wrong: 0, right: 6 },
                { tag: "wrong", suggestion: false, wrong: 6, right: 0 },
            ]
        }
        function test_verdictsEmphasiseTheSuggestion(data) {
            const actions = createTemporaryObject(verdictComponent, scene, { suggestion: data.suggestion })
            compare(findChild(actions, "verdictWrong").elevation, data.wrong)
            compare(findChild(actions, "verdictRight").elevation, data.right)
        }

        function test_verdictsAnswerAgainForWrong() {
            const verdicts = []
            const actions = createTemporaryObject(verdictComponent, scene, { verdictAction: again => verdicts.push(again) })
            waitForRendering(actions)
            const wrong = findChild(actions, "verdictWrong")
            const right = findChild(actions, "verdictRight")
            verify(wrong.x < right.x, "right comes last")
            compare(right.x + right.width, 390, "aligned to the end")
            mouseClick(wrong)
            mouseClick(right)
            compare(verdicts, [true, false])
        }

        function test_cardTakesMostOfTheHeightAndMakesRoomForThePill() {
            const plain = createTemporaryObject(cardComponent, scene)
            const card = findChild(plain, "learnCard")
            compare(card.height, 440)
            compare(card.width, 374)
            const withPill = createTemporaryObject(cardComponent, scene, { categoryName: "<b>Food</b>" })
            compare(findChild(withPill, "learnCard").y, 14)
            const pill = findChild(withPill, "learnCategoryPill")
            verify(pill.visible)
            compare(pill.children[0].text, "Food")
        }

        function test_transcriptOfMarkupOnlyShowsNothing() {
            const t = createTemporaryObject(transcriptComponent, scene, { text: "<b></b>" })
            compare(t.plain, "")
            verify(!t.shown)
            compare(t.implicitHeight, 0)
        }
    }
}
