import QtQuick
import Tolva
import Tolva.Models

// One line of the card step: a narrator's comment, or avatar, bubble and state button (in the
// other order on the right-hand side). A tap on the text plays the line.
Item {
    id: root
    property string lineText
    property bool right: false
    property bool comment: false
    property string personaName
    property string avatarSource
    // notChosen, toLearn, excluded or learnt.
    property string state_: "notChosen"
    signal play()
    signal cycle()

    readonly property var theme: TolvaTheme.current
    implicitHeight: comment ? commentText.implicitHeight + 8 : Math.max(bubble.height, 40)
    height: implicitHeight

    TolvaText {
        id: commentText
        visible: root.comment
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 48
        y: 4
        horizontalAlignment: Text.AlignHCenter
        textStyle: root.theme.bodyMedium
        font.italic: true
        color: root.theme.onSurfaceVariant
        text: root.lineText
        TapHandler { onTapped: root.play() }
    }

    DialogAvatar {
        id: avatar
        visible: !root.comment
        x: root.right ? parent.width - width : 0
        anchors.bottom: parent.bottom
        size: 32
        source: root.avatarSource
        persona: root.personaName
        isRight: root.right
    }
    DialogBubble {
        id: bubble
        visible: !root.comment
        compact: true
        isRight: root.right
        maxWidth: parent.width - avatar.width - stateButton.width - 24
        x: root.right ? avatar.x - 8 - width : avatar.width + 8
        text: root.lineText
        onTapped: root.play()
    }
    Item {
        id: stateButton
        objectName: "stateButton"
        visible: !root.comment
        width: 40
        height: 40
        anchors.verticalCenter: bubble.verticalCenter
        x: root.right ? bubble.x - width - 4 : bubble.x + bubble.width + 4
        Accessible.role: Accessible.Button
        TolvaIcon {
            anchors.centerIn: parent
            size: 24
            asset: root.state_ === "toLearn" ? "qrc:/assets/icons/add_circle.svg"
                 : root.state_ === "excluded" ? "qrc:/assets/icons/block.svg"
                 : root.state_ === "learnt" ? "qrc:/assets/icons/check_circle.svg"
                 : "qrc:/assets/icons/circle_outline.svg"
            color: root.state_ === "toLearn" ? "#3AD4C0"
                 : root.state_ === "excluded" ? root.theme.error
                 : root.state_ === "learnt" ? TolvaTheme.yellow
                 : root.theme.outline
        }
        TapHandler {
            onTapped: {
                TolvaHaptics.select()
                root.cycle()
            }
        }
    }
}
