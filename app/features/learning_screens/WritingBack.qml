pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// Back of a writing card: the answer, the prompt, the example, then the learner's line in dark
// teal when right or the correction when not. It pops in when right and shakes once (with
// the retry haptic) when wrong.
LearnCard {
    id: root
    objectName: "writingBack"
    property WritingBodyModel writing
    readonly property WritingExerciseModel exercise: writing.exercise
    readonly property bool isCorrect: exercise.isCorrect
    // The verdict that Tab reaches right after the answer.
    property Item firstVerdict: null

    cornerActions: Component {
        LearnCornerActions {
            onViewRequested: root.writing.openCard(false)
            onEditRequested: root.writing.openCard(true)
        }
    }

    // Pop or shake, each time the back comes into view.
    property real popScale: 1
    property real shakeX: 0
    transform: [
        Scale { origin.x: root.width / 2; origin.y: root.height / 2; xScale: root.popScale; yScale: root.popScale },
        Translate { x: root.shakeX }
    ]
    NumberAnimation {
        id: pop
        target: root; property: "popScale"; from: 0.96; to: 1; duration: 160
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.175, 0.885, 0.32, 1.275, 1, 1]
    }
    SequentialAnimation {
        id: shake
        PauseAnimation { duration: 40 }
        ScriptAction { script: TolvaHaptics.retry() }
        NumberAnimation { target: root; property: "shakePhase"; from: 0; to: 1; duration: 200 }
    }
    property real shakePhase: 0
    onShakePhaseChanged: shakeX = 8 * Math.sin(2 * Math.PI * 1 * shakePhase)
    Component.onCompleted: isCorrect ? pop.start() : shake.start()

    // The answer takes the keyboard from the key (or the flip button) that went away: a screen
    // reader says the check with it (it says no description of a text).
    LearnCardTitle {
        id: answerText
        objectName: "writingAnswer"
        Accessible.name: root.isCorrect ? Messages.text("writingVerdictRightSpoken", [TolvaMarkup.spokenText(text)])
            : Messages.text("writingVerdictWrongSpoken", [root.exercise.expectedText, root.exercise.learnerText])
        // Read by the screen reader checks: the check comes with the shown answer.
        readonly property bool spokenOtherwise: true
        Keys.onPressed: event => event.accepted = TolvaKeyboard.passTab(root.firstVerdict, event.key)
        Component.onCompleted: if (root.visible) answerText.forceActiveFocus(TolvaKeyboard.focusReason)
        html: root.writing.back
        color: TolvaTheme.current.onSurface
        font.weight: Font.Bold
    }
    CardTranscript {
        visible: !root.writing.reversed && shown
        text: root.writing.transOriginal
        color: TolvaTheme.current.onSurfaceVariant
        topPadding: 8
    }
    Item { width: 1; height: 8 }
    LearnCardTitle {
        html: root.writing.front
        textStyle: TolvaTheme.current.titleMedium
        color: TolvaTheme.current.onSurfaceVariant
        font.weight: Font.DemiBold
    }
    CardTranscript {
        visible: root.writing.reversed && shown
        text: root.writing.transOriginal
        color: TolvaTheme.current.onSurfaceVariant
        topPadding: 2
    }
    Item { width: 1; height: root.writing.hasBackExample ? 16 : 0 }
    WritingExampleBox {
        visible: root.writing.hasBackExample
        text: root.writing.backExample
        transcript: root.writing.reversed ? "" : root.writing.transTxtOriginal
        translationTranscript: root.writing.reversed ? root.writing.transTxtOriginal : ""
        translation: root.writing.frontExample
        hasTranslation: root.writing.hasFrontExample
        onPlayRequested: root.writing.speakExample()
    }
    Item { width: 1; height: 24 }
    WritingSlots {
        visible: root.isCorrect
        exercise: root.exercise
        color: TolvaTheme.current.accentText
    }
    WritingCorrection {
        visible: !root.isCorrect
        spans: root.exercise.correctionSpans
        isWords: root.exercise.isWords
    }
    Item { width: 1; height: 16 }
    Item {
        width: parent.width
        height: audioButton.height
        LearnAudioButton { id: audioButton; anchors.horizontalCenter: parent.horizontalCenter; playing: root.writing.teacherPlaying; onActivated: root.writing.playCard() }
    }
}
