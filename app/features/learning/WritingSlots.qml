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
