import QtQuick
import Tolva.Screens

// Under the learning stack's cards: the button for more cards, or, for an empty stack, its
// advice (the missing-content view in a course without content) filling the `room` that the
// list has left under its header.
Item {
    id: root
    required property LearningStackModel stackModel
    required property real room

    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitHeight: root.stackModel.empty ? Math.max(emptyColumn.implicitHeight + 48, root.room)
                                          : moreButton.height + 20
    TolvaButton {
        id: moreButton
        objectName: "moreCardsButton"
        visible: !root.stackModel.empty
        y: 12
        anchors.horizontalCenter: parent.horizontalCenter
        variant: TolvaButtonVariant.Text
        icon: "qrc:/assets/icons/add.svg"
        label: Messages.texts.learnAddCards
        action: function() { root.stackModel.moreCards() }
    }
    Item {
        objectName: "emptyStack"
        visible: root.stackModel.empty
        anchors.fill: parent
        Column {
            id: emptyColumn
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 24
            TolvaIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                asset: root.stackModel.missingContent ? "qrc:/assets/icons/error_outline.svg" : "qrc:/assets/icons/lightbulb.svg"
                size: 48
                color: root.theme.onSurfaceVariant
            }
            TolvaText {
                objectName: root.stackModel.missingContent ? "missingContentText" : "emptyStackText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.bodyLarge
                color: root.theme.onSurfaceVariant
                text: root.stackModel.missingContent ? root.stackModel.missingContentText : root.stackModel.emptyText
            }
            TolvaButton {
                objectName: "retryContentButton"
                visible: root.stackModel.missingContent
                label: Messages.texts.btnRetryNow
                isLoading: root.stackModel.recovering
                action: function() { root.stackModel.retryContent() }
            }
        }
    }
}
