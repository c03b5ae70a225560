pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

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

    // What the learner placed so far: the fixed signs alone (a final point) are no answer yet.
    readonly property string typed: exercise && exercise.valid && /[^\s.,;:!?¿¡…'"()-]/.test(exercise.learnerText)
                                    ? exercise.learnerText.trim() : ""
    // A screen reader says the line as filled so far and how many blanks are left.
    readonly property string spokenLine: {
        if (!exercise || !exercise.valid)
            return ""
        const typed = root.typed
        const left = Messages.text(exercise.isWords ? "writingWordsLeft" : "writingLettersLeft", [exercise.blanksRemaining])
        return exercise.isComplete ? typed : typed !== "" ? typed + ", " + left : left
    }
    Accessible.role: Accessible.StaticText
    // The note first: it is what changed (a screen reader says no description of a text).
    Accessible.name: root.note !== "" ? root.note + ". " + root.spokenLine : root.spokenLine

    // A piece placed or taken back is said as the line then reads, wherever the keyboard is (on
    // the key pressed, which says only its own name); not when the line itself has the keyboard
    // (a hint gives it: the line says it), nor once the answer is complete (the card turns).
    // In the window, out of the line's layout, which would place it as a cell once it shows.
    TolvaScreenReaderNotice { id: lineNotice; objectName: "writingLineNotice"; parent: root.Window.contentItem }
    function sayLine() {
        if (root.visible && !root.activeFocus && root.typed !== "" && root.exercise && !root.exercise.isComplete)
            lineNotice.say(root.spokenLine)
    }
    onSpokenLineChanged: Qt.callLater(root.sayLine)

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
