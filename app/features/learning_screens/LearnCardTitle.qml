import QtQuick
import Tolva.Screens

// A card text centred across the face in one style of the type scale.
TolvaCardText {
    // One style of the theme's type scale (its type has no QML name).
    property var textStyle: TolvaTheme.current.headlineSmall
    width: parent ? parent.width : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    font.family: textStyle.family
    font.pixelSize: Math.round(textStyle.size * TolvaTheme.textScale)
    font.weight: textStyle.weight
    color: textStyle.color
}
