import QtQuick
import Tolva.Screens

// Rich text of a page: its runs were escaped when the markup was made; a tap on a link goes
// back to the page's model, which opens only web addresses.
Text {
    id: root
    objectName: "lessonText"
    property var lessonModel: null
    textFormat: Text.RichText
    wrapMode: Text.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: TolvaMarkup.spokenText(text)
    font.family: "Roboto"
    onLinkActivated: link => { if (root.lessonModel) root.lessonModel.openLink(link) }
    HoverHandler {
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
