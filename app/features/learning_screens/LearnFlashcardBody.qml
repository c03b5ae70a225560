pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The flashcard of the modes learnNewCards, review and memorize: the front (with the exercise
// keyboard in learning and review, the recording in review), the back with the answer, and
// below the deck the flip button, then the four verdicts (or the two of memorize). The card's
// sound plays when it turns to its back.
Item {
    id: root
    objectName: "flashcardBody"
    property string mode: "learnNewCards"
    property string categoryName
    property bool reversed: false
    // Without the session: the card comes from model.showPreview (render tool, tests).
    property bool standalone: false
    readonly property FlashcardBodyModel model: body
    readonly property bool dark: TolvaTheme.current.isDark
    readonly property color accent: TolvaTheme.current.accentInk
    readonly property color muted: TolvaTheme.current.onSurfaceVariant
    property Item cornerViewButton: null
    // What Enter and Space do on a new card: turn it (not while typing: the keys are the answer's).
    readonly property Item mainAction: !body.flipped && !body.typing ? flipButton : null
    // A typed answer was checked (typedCheck is true or false, else empty).
    readonly property bool hasCheck: body.typedCheck === true || body.typedCheck === false
    // What a screen reader says of the turned card's answer: with the check of a typed answer
    // first (a screen reader says no description of a text).
    readonly property string spokenAnswer: body.typedCheck === true
        ? Messages.text("writingVerdictRightSpoken", [TolvaMarkup.spokenText(body.back)])
        : body.typedCheck === false ? Messages.text("writingVerdictWrongSpoken", [body.exercise.expectedText, body.exercise.learnerText])
        : TolvaMarkup.spokenText(body.back)
    // The verdict that Tab reaches right after the answer.
    readonly property Item firstVerdict: body.mode === "memorize" ? verdicts.firstAction : answerRow.firstAction
    // The turned card's answer takes the keyboard from the flip button that went away, so
    // that a screen reader says it; Tab goes on to the verdicts.
    function revealed(answer) {
        if (root.visible)
            answer.forceActiveFocus(TolvaKeyboard.focusReason)
    }

    FlashcardBodyModel {
        id: body
        mode: root.mode
        standalone: root.standalone
        reversed: root.reversed
        tutorialHost: root
        answerRowTarget: answerRow
        cornerTarget: root.cornerViewButton
    }
    Component.onCompleted: if (!body.flipped) body.scheduleFlipTutorial()

    // The physical keyboard while typing (the page passes its keys on).
    function typeKey(key, text) { return body.typeKey(key, text) }

    LearnDeck {
        id: deck
        body: root.model
        x: 16
        y: 12
        width: parent.width - 32
        height: parent.height - 12 - 16 - actions.height - 16
        front: Component { LearnCard {
            id: frontCard
            objectName: "flashcardFront"
            categoryName: root.categoryName
            hint: body.canHint ? hintComponent : null
            Component {
                id: hintComponent
                WritingHintButton {
                    onActivated: {
                        body.useHint()
                        // The button may go with the hint: the keyboard goes to the line, which
                        // says what the hint placed.
                        typedLine.note = Messages.text("writingHintPlaced", [body.exercise.lastPlaced])
                        typedLine.forceActiveFocus(TolvaKeyboard.focusReason)
                    }
                }
            }
            keyboardToggle: body.canType ? toggleComponent : null

            TolvaCardImage { visible: !body.typing; width: parent.width; card: body.imageCard }
            // Typing: the prompt, the answer line and the keys.
            LearnCardTitle {
                objectName: "flashcardFrontText"
                html: body.front
                textStyle: TolvaTheme.current.headlineMedium
            }
            CardTranscript {
                visible: body.reversed && shown
                text: body.transOriginal
                topPadding: 8
            }
            Item { width: 1; height: body.typing ? 32 : 0 }
            WritingSlots {
                id: typedLine
                visible: body.typing
                exercise: body.exercise
                // The card turns when the learner asks: a complete line says so. Opened, the
                // keyboard's line says the blanks to fill.
                turnsWhenComplete: false
                saidWhenShown: true
            }
            Item { width: 1; height: body.typing ? 24 : 0 }
            LearnWrap {
                objectName: "flashcardKeyboard"
                visible: body.typing
                width: parent.width
                spacing: 8
                runSpacing: 8
                alignBottom: false
                Repeater {
                    model: body.typing ? body.exercise.keys : null
                    delegate: WritingKeyTile {
                        id: key
                        required property int index
                        required property string text
                        required used
                        objectName: "flashcardKey" + key.index
                        label: key.text
                        onActivated: body.tapKey(key.index)
                    }
                }
                WritingKeyTile {
                    objectName: "flashcardBackspace"
                    isBackspace: true
                    onActivated: body.backspace()
                }
            }

            // Not typing: the example and, in review, the recording.
            readonly property bool showsExample: !body.typing && body.exampleOnFront && body.frontExample.trim() !== ""
            Item { width: 1; height: frontCard.showsExample ? 16 : 0 }
            LearnCardTitle {
                visible: frontCard.showsExample
                html: body.frontExample
                textStyle: TolvaTheme.current.bodyMedium
            }
            CardTranscript {
                visible: frontCard.showsExample && body.reversed && shown
                text: body.transTxtOriginal
                textStyle: TolvaTheme.current.bodySmall
                topPadding: 2
            }
            Item { width: 1; height: !body.typing && body.canRecord ? 24 : 0 }
            Item {
                visible: !body.typing && body.canRecord
                width: parent.width
                height: recordRow.implicitHeight
                Row {
                    id: recordRow
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    LearnRecordPill {
                        objectName: "recordButton"
                        maxWidth: frontCard.width - 48
                        visible: body.recording || !body.hasRecording
                        icon: body.recording ? "qrc:/assets/icons/stop.svg" : "qrc:/assets/icons/mic.svg"
                        label: body.recording ? Messages.texts.stopRecording : Messages.texts.repeatAndRecord
                        active: body.recording
                        onActivated: body.toggleRecording()
                    }
                    LearnRecordPill {
                        objectName: "playRecordingButton"
                        maxWidth: (frontCard.width - 48 - 12) / 2
                        visible: !body.recording && body.hasRecording
                        icon: "qrc:/assets/icons/play.svg"
                        label: Messages.texts.listenYourRecord
                        active: body.recordingPlaying
                        onActivated: body.playRecording()
                    }
                    LearnRecordPill {
                        objectName: "recordAgainButton"
                        maxWidth: (frontCard.width - 48 - 12) / 2
                        visible: !body.recording && body.hasRecording
                        icon: "qrc:/assets/icons/mic.svg"
                        label: Messages.texts.recordAgain
                        onActivated: body.toggleRecording()
                    }
                }
            }
        } }
        back: Component { LearnCard {
            id: backCard
            objectName: "flashcardBack"
            categoryName: root.categoryName
            cornerActions: Component {
                LearnCornerActions {
                    onViewRequested: body.openCard(false)
                    onEditRequested: body.openCard(true)
                    Component.onCompleted: root.cornerViewButton = viewButton
                }
            }
            TolvaCardImage { width: parent.width; card: body.imageCard }
            LearnCardTitle {
                id: answerText
                objectName: "flashcardBackText"
                html: body.back
                textStyle: TolvaTheme.current.headlineMedium
                color: root.accent
                font.weight: Font.Bold
                Accessible.name: root.spokenAnswer
                // Read by the screen reader checks: the check comes with the shown answer.
                readonly property bool spokenOtherwise: root.hasCheck
                Keys.onPressed: event => event.accepted = TolvaKeyboard.passTab(root.firstVerdict, event.key)
                Component.onCompleted: root.revealed(answerText)
            }
            Item { width: 1; height: 8 }
            LearnCardTitle {
                html: body.front
                textStyle: TolvaTheme.current.titleMedium
                color: root.muted
            }
            CardTranscript {
                visible: body.reversed && shown
                text: body.transOriginal
                color: root.muted
                topPadding: 2
            }
            // The check of a typed answer, with the correction when it is wrong.
            Item { width: 1; height: root.hasCheck ? 16 : 0 }
            Item {
                visible: root.hasCheck
                width: parent.width
                height: 44
                Rectangle {
                    id: badge
                    objectName: "verdictBadge"
                    readonly property bool correct: body.typedCheck === true
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 44; height: 44; radius: 22
                    color: correct ? TolvaTheme.current.verdictPerfect : TolvaTheme.current.verdictAgain
                    TolvaIcon {
                        anchors.centerIn: parent
                        size: 26
                        color: badge.correct ? TolvaTheme.current.onVerdict : TolvaTheme.current.onVerdictAgain
                        asset: badge.correct ? "qrc:/assets/icons/check_circle.svg" : "qrc:/assets/icons/cross.svg"
                    }
                }
            }
            Item { width: 1; height: body.typedCheck === false ? 12 : 0 }
            WritingCorrection {
                visible: body.typedCheck === false
                width: parent.width
                spans: body.exercise.correctionSpans
                isWords: body.exercise.isWords
            }
            Item { width: 1; height: body.letterSpelling.length > 0 ? 16 : 0 }
            LearnLetterSpelling {
                visible: body.letterSpelling.length > 0
                width: parent.width
                words: body.letterSpelling
            }
            CardTranscript {
                visible: !body.reversed && shown
                text: body.transOriginal
                color: root.muted
                topPadding: 8
            }
            Item { width: 1; height: body.showsPhon ? 8 : 0 }
            TolvaText {
                objectName: "flashcardPhon"
                visible: body.showsPhon
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: TolvaTheme.current.bodyLarge
                color: TolvaTheme.current.primary
                text: "[" + body.phon + "]"
            }
            readonly property bool hasBackExample: body.backExample.trim() !== ""
            Item { width: 1; height: backCard.hasBackExample ? 16 : 0 }
            Item {
                visible: backCard.hasBackExample
                width: parent.width
                height: Math.max(exampleText.implicitHeight, 28)
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    LearnCardTitle {
                        id: exampleText
                        width: Math.min(implicitWidth, backCard.width - 48 - 36)
                        html: body.backExample
                        textStyle: TolvaTheme.current.bodyMedium
                    }
                    TolvaIconButton {
                        objectName: "speakExampleButton"
                        width: 28; height: 28
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "qrc:/assets/icons/audio.svg"
                        iconSize: 20
                        iconColor: TolvaTheme.current.primary
                        label: Messages.texts.listenExampleSpoken
                        onActivated: body.speakExample()
                    }
                }
            }
            CardTranscript {
                visible: !body.reversed && shown
                text: body.transTxtOriginal
                textStyle: TolvaTheme.current.bodySmall
                color: root.muted
                topPadding: 2
            }
            readonly property bool hasFrontExample: body.frontExample.trim() !== ""
            Item { width: 1; height: backCard.hasFrontExample ? 8 : 0 }
            LearnCardTitle {
                visible: backCard.hasFrontExample
                html: body.frontExample
                textStyle: TolvaTheme.current.bodyMedium
                color: root.muted
            }
            CardTranscript {
                visible: backCard.hasFrontExample && body.reversed && shown
                text: body.transTxtOriginal
                textStyle: TolvaTheme.current.bodySmall
                color: root.muted
                topPadding: 2
            }
            Item { width: 1; height: 16 }
            Item {
                width: parent.width
                height: soundRow.implicitHeight
                Row {
                    id: soundRow
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 24
                    LearnAudioButton { anchors.verticalCenter: parent.verticalCenter; playing: body.teacherPlaying; onActivated: body.playCard() }
                    LearnRecordPill {
                        objectName: "listenYouButton"
                        maxWidth: backCard.width - 48 - 24 - 48
                        visible: body.canRecord && body.hasRecording
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "qrc:/assets/icons/play.svg"
                        label: Messages.texts.listenYou
                        active: body.recordingPlaying
                        onActivated: body.playRecording()
                    }
                }
            }
        } }
    }

    Component {
        id: toggleComponent
        LearnKeyboardToggle { open: body.keyboardOpen; onActivated: body.toggleKeyboard() }
    }

    Item {
        id: actions
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        x: 16
        width: parent.width - 32
        height: !body.flipped ? flipButton.implicitHeight
              : body.mode === "memorize" ? verdicts.implicitHeight : answerRow.height

        TolvaButton {
            id: flipButton
            objectName: "flipCardButton"
            visible: !body.flipped
            width: parent.width
            label: Messages.texts.flipCard
            // The card's prompt, said with the button that each new card focuses.
            description: TolvaMarkup.spokenText(body.front)
            variant: TolvaButtonVariant.Warning
            expand: true
            action: () => body.turnCard()
        }
        VerdictActions {
            id: verdicts
            visible: body.flipped && body.mode === "memorize"
            width: parent.width
            onVerdict: again => body.practiceVerdict(again)
        }
        Row {
            id: answerRow
            objectName: "answerRow"
            visible: body.flipped && body.mode !== "memorize"
            width: parent.width
            height: 48
            readonly property var check: body.typedCheck
            readonly property Item firstAction: {
                for (let i = 0; i < answerRow.children.length; ++i) {
                    if (answerRow.children[i].objectName === "btnAgain")
                        return answerRow.children[i]
                }
                return null
            }
            Repeater {
                model: [
                    {key: "btnAgain", color: TolvaTheme.current.verdictAgain, text: TolvaTheme.current.onVerdictAgain, answer: 1, direction: -1, lit: false},
                    {key: "btnDifficult", color: TolvaTheme.current.verdictDifficult, text: TolvaTheme.current.onVerdict, answer: 2, direction: 1, lit: true},
                    {key: "btnGood", color: TolvaTheme.current.verdictGood, text: TolvaTheme.current.onVerdict, answer: 3, direction: 1, lit: true},
                    {key: "btnPerfect", color: TolvaTheme.current.verdictPerfect, text: TolvaTheme.current.onVerdict, answer: 4, direction: 1, lit: true},
                ]
                delegate: LearnAnswerButton {
                    id: answer
                    required property var modelData
                    objectName: answer.modelData.key
                    width: answerRow.width / 4
                    height: 48
                    label: Messages.texts[answer.modelData.key]
                    color: answer.modelData.color
                    textColor: answer.modelData.text
                    highlighted: root.hasCheck && answerRow.check === answer.modelData.lit
                    onActivated: body.verdict(answer.modelData.answer, answer.modelData.direction)
                }
            }
        }
    }
}
