import QtQuick
import Tolva.Screens

// The wrong and right pills of the practice steps, at the end of the row. `suggestion` true
// lifts the right pill, false the wrong pill, undefined neither.
Item {
    id: root
    objectName: "verdictActions"
    property var suggestion: undefined
    // Called with `again` (true for wrong) besides `verdict`, when set.
    property var verdictAction: null
    // The first pill in Tab order (the answer above hands the keyboard to it).
    readonly property Item firstAction: wrongPill
    signal verdict(bool again)
    function answer(again) {
        root.verdict(again)
        const callback = root.verdictAction
        if (typeof callback === "function")
            callback(again)
    }

    implicitHeight: flow.implicitHeight
    width: parent ? parent.width : implicitWidth

    LearnWrap {
        id: flow
        width: root.width
        spacing: 12
        runSpacing: 12
        alignment: Qt.AlignRight
        alignBottom: false
        VerdictPill {
            id: wrongPill
            objectName: "verdictWrong"
            label: Messages.texts.wrong
            fill: TolvaTheme.current.brandButtonBackground
            emphasised: root.suggestion === false
            onActivated: root.answer(true)
        }
        VerdictPill {
            objectName: "verdictRight"
            label: Messages.texts.right
            fill: TolvaTheme.current.primaryButtonBackground
            emphasised: root.suggestion === true
            onActivated: root.answer(false)
        }
    }
}
