import QtQuick
import Tolva.Screens

// One line of the card step: a narrator's comment, or avatar, bubble and state button (in the
// other order on the right-hand side). A tap on the text plays the line.
Item {
    id: root
    property string lineText
    property bool rightSide: false
    property bool comment: false
    property string personaName
    property string avatarSource
    // notChosen, toLearn, excluded or learnt.
    property string lineState: "notChosen"
    signal play()
    signal cycle()

    readonly property TolvaThemeData theme: TolvaTheme.current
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
        activeFocusOnTab: visible
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: root.play()
        Keys.onSpacePressed: root.play()
        Keys.onReturnPressed: root.play()
        Keys.onEnterPressed: root.play()
        TolvaFocusRing { radius: 6 }
        TapHandler { onTapped: root.play() }
    }

    DialogAvatar {
        id: avatar
        visible: !root.comment
        x: root.rightSide ? parent.width - width : 0
        anchors.bottom: parent.bottom
        size: 32
        source: root.avatarSource
        persona: root.personaName
        isRight: root.rightSide
    }
    DialogBubble {
        id: bubble
        visible: !root.comment
        compact: true
        isRight: root.rightSide
        maxWidth: parent.width - avatar.width - stateButton.width - 24
        x: root.rightSide ? avatar.x - 8 - width : avatar.width + 8
        text: root.lineText
        interactive: true
        onTapped: root.play()
    }
    TolvaTappable {
        id: stateButton
        objectName: "stateButton"
        visible: !root.comment
        width: 40
        height: 40
        anchors.verticalCenter: bubble.verticalCenter
        x: root.rightSide ? bubble.x - width - 4 : bubble.x + bubble.width + 4
        onActivated: {
            TolvaHaptics.select()
            root.cycle()
        }
        ringRadius: width / 2
        Accessible.name: root.lineState === "toLearn" ? Messages.texts.cardStatusToLearn
                       : root.lineState === "excluded" ? Messages.texts.exploreCardDontWantToLearn
                       : root.lineState === "learnt" ? Messages.texts.learnedCard
                       : Messages.texts.addCardAction
        TolvaIcon {
            anchors.centerIn: parent
            size: 24
            asset: root.lineState === "toLearn" ? "qrc:/assets/icons/add_circle.svg"
                 : root.lineState === "excluded" ? "qrc:/assets/icons/block.svg"
                 : root.lineState === "learnt" ? "qrc:/assets/icons/check_circle.svg"
                 : "qrc:/assets/icons/circle_outline.svg"
            color: root.lineState === "toLearn" ? root.theme.accentText
                 : root.lineState === "excluded" ? root.theme.error
                 : root.lineState === "learnt" ? root.theme.warmText
                 : root.theme.onSurfaceVariant
        }
    }
}
