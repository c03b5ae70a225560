pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// Front of a writing card: the prompt, the answer line and the keyboard.
LearnCard {
    id: root
    objectName: "writingFront"
    property WritingBodyModel writing
    readonly property WritingExerciseModel exercise: writing.exercise
    // What a new card focuses: its prompt, said with the blanks to fill; Tab goes on to the keys.
    readonly property Item prompt: promptText

    hint: exercise.canHint ? hintComponent : null

    Component {
        id: hintComponent
        WritingHintButton {
            onActivated: {
                root.writing.useHint()
                // The button goes with the hint: the line says what it placed.
                answerLine.note = Messages.text("writingHintPlaced", [root.exercise.lastPlaced])
                answerLine.forceActiveFocus(TolvaKeyboard.focusReason)
            }
        }
    }

    LearnCardTitle {
        id: promptText
        objectName: "writingPrompt"
        // Said with the blanks to fill (a screen reader says no description of a text).
        Accessible.name: {
            const prompt = TolvaMarkup.spokenText(text)
            return prompt + (/[.?!…]$/.test(prompt) ? " " : ". ") + answerLine.spokenLine
        }
        // Read by the screen reader checks: the blanks come with the shown prompt.
        readonly property bool spokenOtherwise: true
        Keys.onPressed: event => event.accepted = TolvaKeyboard.passTab(root.firstKey(), event.key)
        html: root.writing.front
        color: TolvaTheme.current.onSurface
        font.weight: Font.Bold
    }
    CardTranscript {
        visible: root.writing.reversed && shown
        text: root.writing.transOriginal
        color: TolvaTheme.current.onSurfaceVariant
        topPadding: 8
    }
    Item { width: 1; height: root.writing.hasFrontExample ? 8 : 0 }
    LearnCardTitle {
        visible: root.writing.hasFrontExample
        html: root.writing.frontExample
        textStyle: TolvaTheme.current.bodyMedium
        color: TolvaTheme.current.onSurfaceVariant
    }
    CardTranscript {
        visible: root.writing.hasFrontExample && root.writing.reversed && shown
        text: root.writing.transTxtOriginal
        textStyle: TolvaTheme.current.bodySmall
        color: TolvaTheme.current.onSurfaceVariant
        topPadding: 2
    }
    Item { width: 1; height: 32 }
    WritingSlots {
        id: answerLine
        exercise: root.exercise
        Keys.onPressed: event => event.accepted = TolvaKeyboard.passTab(root.firstKey(), event.key)
    }
    Item { width: 1; height: 24 }
    function firstKey() {
        for (let i = 0; i < keyboard.children.length; ++i) {
            if (keyboard.children[i].activeFocusOnTab)
                return keyboard.children[i]
        }
        return null
    }
    LearnWrap {
        id: keyboard
        objectName: "writingKeyboard"
        width: parent.width
        spacing: 8
        runSpacing: 8
        Repeater {
            model: root.exercise.keys
            delegate: WritingKeyTile {
                id: key
                required property int index
                required property string text
                required used
                objectName: "writingKey" + key.index
                label: key.text
                onActivated: root.writing.tapKey(key.index)
            }
        }
        WritingKeyTile {
            objectName: "writingBackspace"
            isBackspace: true
            onActivated: root.writing.backspace()
        }
    }
}
