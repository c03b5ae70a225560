import QtQuick
import Tolva.Core

// Plain text in one style of the theme's type scale; follows the text-scale setting unless
// `followsTextScale` is cleared.
Text {
    id: root
    // Callers hand over a style of the theme (some hold it as a QtObject).
    property QtObject textStyle: TolvaTheme.current.bodyMedium
    readonly property TolvaTextStyle _textStyle: textStyle as TolvaTextStyle
    property bool followsTextScale: true
    readonly property real pixelSize: _textStyle.size * (followsTextScale ? TolvaTheme.textScale : 1)

    font.family: _textStyle.family
    font.pixelSize: Math.round(pixelSize)
    font.weight: _textStyle.weight
    font.letterSpacing: _textStyle.letterSpacing
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(pixelSize * _textStyle.lineHeight)
    color: _textStyle.color
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    // Read as what it says (Qt 6.4 gives a Text no accessible role or name of its own).
    Accessible.role: Accessible.StaticText
    Accessible.name: textFormat === Text.PlainText ? text : TolvaMarkup.spokenText(text)
}
