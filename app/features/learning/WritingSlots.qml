pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Learning

// The answer line of a writing exercise: fixed text as is, spaces as gaps, and a blank per
// slot (as wide as its word in words mode, one letter wide in letters mode).
LearnWrap {
    id: root
    objectName: "writingSlots"
    property WritingExerciseModel exercise
    // When set, every text of the line takes it.
    property color color: "transparent"
    // Said after the line (the piece a hint placed).
    property string note

    // A screen reader says the line as filled so far and how many blanks are left.
    readonly property string spokenLine: {
        if (!exercise || !exercise.valid)
            return ""
        // The fixed signs alone (a final point) are no answer yet.
        const typed = /[^\s.,;:!?¿¡…'"()-]/.test(exercise.learnerText) ? exercise.learnerText.trim() : ""
        const left = Messages.text(exercise.isWords ? "writingWordsLeft" : "writingLettersLeft", [exercise.blanksRemaining])
        return exercise.isComplete ? typed : typed !== "" ? typed + ", " + left : left
    }
    Accessible.role: Accessible.StaticText
    // The note first: it is what changed (a screen reader says no description of a text).
    Accessible.name: root.note !== "" ? root.note + ". " + root.spokenLine : root.spokenLine

    spacing: 4
    runSpacing: 8
    width: parent ? parent.width : implicitWidth

    Repeater {
        id: cells
        model: root.exercise ? root.exercise.cells : null
        delegate: WritingSlotCell {
            id: cell
            required text
            required isBlank
            required isGap
            required expected
            isWords: cell.isBlank && (root?.exercise?.isWords ?? false)
            textColor: root.color
        }
    }
}
