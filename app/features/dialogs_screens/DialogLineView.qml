import QtQuick
import Tolva.Screens

// The line being played: a narrator's comment in a rounded box, or the speaker's avatar beside
// a speech bubble on the line's side; the card's picture under it.
Item {
    id: root
    property var line: ({})
    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool isComment: line.isComment === true
    readonly property bool isRight: line.isRight === true
    readonly property string bubble: line.bubble || ""
    implicitHeight: content.implicitHeight

    Column {
        id: content
        width: parent.width
        spacing: 16

        Rectangle {
            objectName: "dialogCommentBox"
            visible: root.isComment
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, commentText.implicitWidth + 40)
            height: commentText.implicitHeight + 28
            radius: 14
            color: TolvaTheme.current.subtleFill
            TolvaText {
                id: commentText
                anchors.centerIn: parent
                width: Math.min(implicitWidth, content.width - 40)
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.bodyLarge
                font.italic: true
                color: root.theme.onSurfaceVariant
                text: root.line.text || ""
            }
        }

        Item {
            visible: !root.isComment
            width: parent.width
            height: Math.max(avatarColumn.implicitHeight, bubbleBox.height)
            Column {
                id: avatarColumn
                x: root.isRight ? parent.width - width : 0
                width: 64
                spacing: 4
                DialogAvatar {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 44
                    source: root.line.avatar || ""
                    persona: root.line.persona || ""
                    isRight: root.isRight
                }
                TolvaText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textStyle: root.theme.labelMedium
                    color: root.theme.onSurfaceVariant
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    text: root.line.persona || ""
                }
            }
            DialogBubble {
                id: bubbleBox
                objectName: "dialogBubble"
                x: root.isRight ? avatarColumn.x - 10 - width : avatarColumn.width + 10
                maxWidth: parent.width - avatarColumn.width - 10
                isRight: root.isRight
                text: root.bubble
                listening: root.bubble === ""
            }
        }

        TolvaCardImage {
            visible: (root.line.image || "") !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 360)
            maxHeight: root.isComment ? 200 : 220
            card: (root.line.image || "") !== "" ? ({id: root.line.cardId, image: root.line.image}) : null
        }
    }
}
