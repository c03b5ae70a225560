import QtQuick
import QtTest
import Tolva

Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: screenComponent
        LearnSessionScreen { width: 390; height: 844 }
    }
    Component {
        id: bodyComponent
        LearnFlashcardBody { width: 390; height: 788; standalone: true }
    }
    Component {
        id: endComponent
        LearnSessionEndView { width: 390; height: 788; standalone: true }
    }

    TestCase {
        name: "LearnSession"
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

        // Leaving a learning session asks first; cancelling keeps the page, confirming closes
        // it. A review closes at once.
        function test_quitConfirmation_data() {
            return [
                {tag: "learn, cancelled then confirmed", mode: "learnNewCards", asks: true},
                {tag: "memorize asks too", mode: "memorize", asks: true},
                {tag: "review leaves at once", mode: "review", asks: false},
            ]
        }
        function test_quitConfirmation(data) {
            const page = createTemporaryObject(screenComponent, scene, {page: {args: {mode: data.mode}}})
            const closed = createTemporaryObject(signalSpyComponent, scene, {target: page.model, signalName: "closed"})
            mouseClick(findNamed(page, "learnBackButton"))
            if (!data.asks) {
                compare(closed.count, 1)
                verify(findInWindow("dialogTitle") === null)
                return
            }
            tryVerify(() => findInWindow("cancelButton") !== null)
            compare(findInWindow("dialogTitle").text, Messages.texts.askConfirmationLeavingLearningTitle)
            mouseClick(findInWindow("cancelButton"))
            tryVerify(() => findInWindow("cancelButton") === null)
            compare(closed.count, 0)

            mouseClick(findNamed(page, "learnBackButton"))
            tryVerify(() => findInWindow("confirmButton") !== null)
            mouseClick(findInWindow("confirmButton"))
            tryCompare(closed, "count", 1)
        }

        // Verdicts tapped while the card is leaving give no second answer.
        function test_oneAnswerPerCardDuringASwipe_data() {
            return [
                {tag: "review", mode: "review", first: "btnGood", then: ["btnAgain", "btnPerfect"], direction: 1},
                {tag: "learn, again first", mode: "learnNewCards", first: "btnAgain", then: ["btnGood"], direction: -1},
            ]
        }
        function test_oneAnswerPerCardDuringASwipe(data) {
            const body = createTemporaryObject(bodyComponent, scene, {mode: data.mode})
            body.model.showPreview({id: 4, original: "la fraise", translation: "the strawberry"}, true, 5)
            const swipes = createTemporaryObject(signalSpyComponent, scene, {target: body.model, signalName: "swipeRequested"})
            tryVerify(() => findNamed(body, data.first) !== null)
            mouseClick(findNamed(body, data.first))
            const deck = findNamed(body, "learnDeck")
            verify(deck.swiping)
            for (const name of data.then)
                mouseClick(findNamed(body, name))
            compare(swipes.count, 1)
            compare(swipes.signalArguments[0][0], data.direction)
            tryVerify(() => !deck.swiping)
            compare(swipes.count, 1)
        }

        // The continue button shows after a review that left due cards, never after learning;
        // the streak line never after a review.
        function test_continueButtonRule_data() {
            return [
                {tag: "review with 3 due", mode: "review", due: 3, continues: true, streak: false},
                {tag: "review with none due", mode: "review", due: 0, continues: false, streak: false},
                {tag: "learning with 3 due", mode: "learnNewCards", due: 3, continues: false, streak: true},
            ]
        }
        function test_continueButtonRule(data) {
            const view = createTemporaryObject(endComponent, scene, {mode: data.mode})
            view.model.showPreview({known: 12, mature: 3, streak: 4, toReviewNow: data.due, toReviewTomorrow: 5,
                                    knownIn3Months: 40, avgTimeByDaySeconds: 3725}, {})
            tryVerify(() => findNamed(view, "homeButton") !== null)
            compare(findNamed(view, "continueReviewingButton") !== null, data.continues)
            compare(findNamed(view, "continueText") !== null, data.continues)
            compare(findNamed(view, "endStreak") !== null, data.streak)
            if (data.streak)
                verify(view.model.streakText.indexOf("5") >= 0)
            if (data.mode !== "review")
                verify(view.model.message.indexOf("1 hour, 2 minutes, 5 seconds") >= 0, view.model.message)
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
