import QtQuick
import Tolva.Learning

// The category of a card, over the upper edge of its shell.
Rectangle {
    id: root
    objectName: "learnCategoryPill"
    property string name
    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 12
    radius: 16
    color: TolvaTheme.current.cardLabelFill
    TolvaText {
        id: label
        anchors.centerIn: parent
        text: TolvaMarkup.stripHtml(root.name)
        font.pixelSize: 14
        font.weight: Font.Bold
        color: TolvaTheme.current.cardLabelText
        wrapMode: Text.NoWrap
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1
    }
}
