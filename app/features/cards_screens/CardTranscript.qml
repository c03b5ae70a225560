import QtQuick
import Tolva.Screens

// The transcript line under a card text, in italics; nothing when it is empty once its markup
// is gone, or when the learner switched transcripts off.
Item {
    id: root
    property string text
    // One style of the theme's type scale (its type has no QML name).
    property var textStyle: TolvaTheme.current.bodyLarge
    property color color: textStyle.color
    property real topPadding: 0
    property int textAlign: Text.AlignHCenter

    readonly property string plain: TolvaMarkup.stripHtml(root.text)
    readonly property bool shown: plain !== "" && settings.showTranscript

    CardTranscriptModel { id: settings }

    width: parent ? parent.width : implicitWidth
    implicitWidth: shown ? line.implicitWidth : 0
    implicitHeight: shown ? line.implicitHeight + topPadding : 0
    visible: shown

    TolvaText {
        id: line
        y: root.topPadding
        width: root.width
        textStyle: root.textStyle
        color: root.color
        font.italic: true
        horizontalAlignment: root.textAlign
        text: root.plain
    }
}
