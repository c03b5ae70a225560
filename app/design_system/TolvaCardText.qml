import QtQuick
import Tolva.Core

// A card text with its inline formatting (bold, italic, underline, strike-through, highlight
// and indication spans, breaks). Set `font`, `color` and `horizontalAlignment` as the base
// style. With `indicationAction` set, indication runs are tappable and call it.
Text {
    id: root
    property string html
    property var indicationAction: null
    readonly property bool indicationTappable: typeof indicationAction === "function"

    text: TolvaMarkup.styledText(html, indicationTappable, TolvaTheme.current.cardHighlightText,
                                 TolvaTheme.current.cardEmphasisText)
    textFormat: Text.StyledText
    // A very long word is broken anywhere, never laid out whole first.
    wrapMode: TolvaMarkup.wrapsAnywhere(html) ? Text.WrapAnywhere : Text.Wrap
    linkColor: TolvaTheme.current.cardHighlightText
    Accessible.role: Accessible.StaticText
    Accessible.name: TolvaMarkup.spokenText(text)
    onLinkActivated: link => {
        if (link === "indication:" && indicationTappable)
            indicationAction()
    }

    HoverHandler {
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
