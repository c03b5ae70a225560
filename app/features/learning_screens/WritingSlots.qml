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
    // Said after the line (the piece a hint placed), until the line changes again.
    property string note
    // The card turns by itself once the line is complete (a writing card): the verdict is said
    // then. Otherwise (a flashcard's typed answer) the complete line says so.
    property bool turnsWhenComplete: true
    // The line is said as it comes into view (a flashcard's keyboard opened).
    property bool saidWhenShown: false

    // What the learner placed so far: the fixed signs alone (a final point) are no answer yet.
    readonly property string typed: exercise && exercise.valid && /[^\s.,;:!?¿¡…'"()-]/.test(exercise.learnerText)
                                    ? exercise.learnerText.trim() : ""
    // A screen reader says the line as filled so far and how many blanks are left.
    readonly property string spokenLine: {
        if (!exercise || !exercise.valid)
            return ""
        const typed = root.typed
        const left = Messages.text(exercise.isWords ? "writingWordsLeft" : "writingLettersLeft", [exercise.blanksRemaining])
        return exercise.isComplete && root.turnsWhenComplete ? typed : typed !== "" ? typed + ", " + left : left
    }
    Accessible.role: Accessible.StaticText
    // The note first: it is what changed (a screen reader says no description of a text).
    Accessible.name: root.note !== "" ? root.note + ". " + root.spokenLine : root.spokenLine

    // A piece placed or taken back is said as the line then reads, wherever the keyboard is: on
    // the key pressed, which says only its own name, or on the line itself (a hint gives it the
    // keyboard), whose name changing is not said either. Not what the line said as it took the
    // keyboard (what the hint placed), nor the first reading of a new card's line (its prompt
    // says it), nor a complete line on a card that turns (the verdict is said).
    // In the window, out of the line's layout, which would place it as a cell once it shows.
    TolvaScreenReaderNotice { id: lineNotice; objectName: "writingLineNotice"; parent: root.Window.contentItem }
    property string lastLine: ""
    property string heardOnFocus: ""
    onActiveFocusChanged: if (activeFocus) heardOnFocus = spokenLine
    function sayLine() {
        const before = root.lastLine
        root.lastLine = root.spokenLine
        if (before === "" || before === root.spokenLine || !root.visible)
            return
        if (root.activeFocus && root.spokenLine === root.heardOnFocus)
            return
        root.heardOnFocus = ""
        root.note = ""
        if (!(root.exercise.isComplete && root.turnsWhenComplete))
            lineNotice.say(root.spokenLine)
    }
    onSpokenLineChanged: Qt.callLater(root.sayLine)
    onVisibleChanged: {
        if (visible && saidWhenShown && spokenLine !== "")
            lineNotice.say(spokenLine)
    }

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
