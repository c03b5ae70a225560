import QtQuick
import Tolva.Screens

// The correction line: the learner's extra text struck through in red, the missing text
// underlined in green, the common text plain. Span texts are escaped: they are the learner's.
Text {
    id: root
    objectName: "writingCorrection"
    // [{kind, text}] as WritingExerciseModel.correctionSpans gives them.
    property var spans: []
    property bool isWords: false
    readonly property bool dark: TolvaTheme.current.isDark

    // The first blank after a word stays a blank, where the line may break; further blanks of a
    // run (and a run at the start) are no-break spaces, so that rich text keeps them all.
    function escapeWritingText(t, afterText) {
        const escaped = t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
        let out = ""
        let previousBlank = !afterText
        for (const c of escaped) {
            if (c === " ") {
                out += previousBlank ? "&nbsp;" : " "
                previousBlank = true
            } else {
                out += c
                previousBlank = false
            }
        }
        return out
    }

    width: parent ? parent.width : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.RichText
    Accessible.role: Accessible.StaticText
    // Said as words, the expected answer then the learner's, not as the one run the line draws
    // (its colours and strokes tell them apart).
    Accessible.name: {
        let expected = ""
        let typed = ""
        for (const span of spans) {
            if (span.kind >= 0)
                expected += span.text
            if (span.kind <= 0)
                typed += span.text
        }
        return Messages.text("writingCorrectionSpoken", [expected.trim(), typed.trim()])
    }
    // Read by the screen reader checks: its name is not its shown run.
    readonly property bool spokenOtherwise: true
    font.family: TolvaTheme.current.titleLarge.family
    font.pixelSize: Math.round(TolvaTheme.current.titleLarge.size * TolvaTheme.textScale)
    font.weight: Font.DemiBold
    font.letterSpacing: isWords ? 0 : 1.5
    color: TolvaTheme.current.onSurface
    text: {
        let html = ""
        let afterText = false
        for (const span of spans) {
            const t = escapeWritingText(span.text, afterText)
            afterText = span.text.length > 0 && !span.text.endsWith(" ")
            if (span.kind < 0)
                html += '<span style="color:#C62828; background-color:#FFE2E2; text-decoration:line-through;">' + t + '</span>'
            else if (span.kind > 0)
                html += '<span style="color:#2E7D32; background-color:#DFF6DF; text-decoration:underline;">' + t + '</span>'
            else
                html += t
        }
        return html
    }
}
