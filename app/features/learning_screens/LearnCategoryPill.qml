import QtQuick
import Tolva.Screens

// The category of a card, over the upper edge of its shell.
Rectangle {
    id: root
    objectName: "learnCategoryPill"
    property string name
    // At most as wide as the card under it: a long name at a large text size wraps.
    property real maxWidth: parent ? parent.width - 16 : 10000
    implicitWidth: Math.min(label.implicitWidth, maxWidth - 32) + 32
    implicitHeight: label.height + 12
    radius: Math.min(height / 2, 16 * TolvaTheme.textScale)
    color: TolvaTheme.current.cardLabelFill
    TolvaText {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.maxWidth - 32)
        text: TolvaMarkup.stripHtml(root.name)
        font.pixelSize: Math.round(14 * TolvaTheme.textScale)
        font.weight: Font.Bold
        color: TolvaTheme.current.cardLabelText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1
    }
}
