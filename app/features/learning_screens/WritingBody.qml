pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The writing step's card: the front holds the answer line and the keyboard of shuffled
// pieces, the card turns by itself when the last blank is filled, and the back shows the check
// (the answer in dark teal, or the correction) with the two verdicts below. Without an
// exercise for the card only the verdicts show.
Item {
    id: root
    objectName: "writingBody"
    property string categoryName
    property bool reversed: false
    // Without the session: the card comes from model.showPreview (render tool, tests).
    property bool standalone: false
    readonly property WritingBodyModel model: body
    readonly property bool dark: TolvaTheme.current.isDark
    // What a new card focuses: its prompt (a screen reader says it), or the verdicts when the
    // card has no exercise.
    readonly property Item mainAction: {
        const front = deck.face as WritingFront
        return body.hasExercise ? (!body.flipped && front ? front.prompt : null) : onlyVerdicts.firstAction
    }

    WritingBodyModel {
        id: body
        standalone: root.standalone
        reversed: root.reversed
    }

    // The physical keyboard (the page passes its keys on): a letter fills the next blank as a
    // tap on its key does.
    function typeKey(key, text) { return body.typeKey(key, text) }

    VerdictActions {
        id: onlyVerdicts
        objectName: "writingVerdictsOnly"
        visible: body.hasCard && !body.hasExercise
        x: 16
        y: 16
        width: root.width - 32
        suggestion: true
        onVerdict: again => body.answerWithoutExercise(again)
    }

    Item {
        anchors.fill: parent
        visible: body.hasExercise

        LearnDeck {
            id: deck
            body: root.model
            x: 16
            y: 12
            width: parent.width - 32
            height: parent.height - 12 - actions.height
            cardId: body.deckCardId
            front: Component { WritingFront { writing: body; categoryName: root.categoryName } }
            back: Component { WritingBack { writing: body; categoryName: root.categoryName; firstVerdict: verdicts.firstAction } }
        }

        Item {
            id: actions
            anchors.bottom: parent.bottom
            width: parent.width
            height: (body.flipped ? verdicts.implicitHeight : flipButton.implicitHeight) + 32
            VerdictActions {
                id: verdicts
                objectName: "writingVerdicts"
                visible: body.flipped
                x: 16; y: 16
                width: parent.width - 32
                suggestion: body.exercise.isCorrect
                onVerdict: again => body.verdict(again)
            }
            TolvaButton {
                id: flipButton
                objectName: "flipCardButton"
                visible: !body.flipped
                x: 16; y: 16
                width: parent.width - 32
                label: Messages.texts.flipCard
                variant: TolvaButtonVariant.Brand
                expand: true
                action: () => body.turnCard()
            }
        }
    }
}
