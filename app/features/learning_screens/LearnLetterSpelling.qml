pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The back text letter by letter: each word a row of its grapheme clusters, each over a short
// bar; the words wrap and are centred.
LearnWrap {
    id: root
    objectName: "letterSpelling"
    // A list of words, each a list of clusters.
    property var words: []
    readonly property bool dark: TolvaTheme.current.isDark
    spacing: 12
    runSpacing: 8
    alignBottom: false
    Repeater {
        model: root.words
        delegate: Row {
            id: word
            required property var modelData
            Repeater {
                model: word.modelData
                delegate: Column {
                    id: cluster
                    required property string modelData
                    leftPadding: 1.5
                    rightPadding: 1.5
                    TolvaText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        textStyle: TolvaTheme.current.titleMedium
                        color: TolvaTheme.current.accentInk
                        font.letterSpacing: 0
                        wrapMode: Text.NoWrap
                        text: cluster.modelData
                    }
                    Item { width: 1; height: 1 }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 13
                        height: 1.5
                        color: TolvaTheme.current.strokeMuted
                    }
                }
            }
        }
    }
}
