import QtQuick
import Tolva.Learning

// Front of a writing card: the prompt, the answer line and the keyboard.
LearnCard {
    id: root
    objectName: "writingFront"
    property WritingBodyModel writing
    readonly property WritingExerciseModel exercise: writing.exercise

    hint: exercise.canHint ? hintComponent : null

    Component {
        id: hintComponent
        WritingHintButton { action: () => root.writing.useHint() }
    }

    LearnCardTitle {
        objectName: "writingPrompt"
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
    WritingSlots { exercise: root.exercise }
    Item { width: 1; height: 24 }
    LearnWrap {
        objectName: "writingKeyboard"
        width: parent.width
        spacing: 8
        runSpacing: 8
        Repeater {
            model: root.exercise.keys
            delegate: WritingKeyTile {
                objectName: "writingKey" + index
                label: model.text
                used: model.used
                action: () => root.writing.tapKey(index)
            }
        }
        WritingKeyTile {
            objectName: "writingBackspace"
            isBackspace: true
            action: () => root.writing.backspace()
        }
    }
}
