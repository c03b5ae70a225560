import QtQuick
import Tolva.Core

// Plain text in one style of the theme's type scale; follows the text-scale setting unless
// `followsTextScale` is cleared.
Text {
    id: root
    property QtObject textStyle: TolvaTheme.current.bodyMedium
    property bool followsTextScale: true
    readonly property real pixelSize: textStyle.size * (followsTextScale ? TolvaTheme.textScale : 1)

    font.family: textStyle.family
    font.pixelSize: Math.round(pixelSize)
    font.weight: textStyle.weight
    font.letterSpacing: textStyle.letterSpacing
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(pixelSize * textStyle.lineHeight)
    color: textStyle.color
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    // Read as what it says (Qt 6.4 gives a Text no accessible role or name of its own).
    Accessible.role: Accessible.StaticText
    Accessible.name: textFormat === Text.PlainText ? text : TolvaMarkup.spokenText(text)
}
