import QtQuick
import Tolva.Screens

// The options above the stack: closed, the first question of the advice; open, the whole advice
// and the two ways to change the cards offered.
Rectangle {
    id: root
    property bool expanded: false
    property string question
    signal toggle()
    signal changeLevel()
    signal chooseCards()

    readonly property TolvaThemeData theme: TolvaTheme.current
    // The two buttons side by side when both labels fit on one line, else one under the other
    // (large text sizes): a label is never broken inside a word.
    readonly property bool buttonsSideBySide: Math.max(levelButton.implicitWidth, cardsButton.implicitWidth)
                                              <= (body.width - buttons.columnSpacing) / 2
    // All of it shows: the panel scrolls with the list under it, never inside itself.
    height: body.implicitHeight + 32
    radius: 12
    color: theme.surface
    border.width: 1
    border.color: theme.outlineVariant
    Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    clip: true

    Column {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        TolvaText {
            objectName: "optionsTitle"
            width: parent.width - (root.expanded ? 40 : 80)
            x: root.expanded ? 0 : 40
            horizontalAlignment: root.expanded ? Text.AlignLeft : Text.AlignHCenter
            textStyle: root.theme.titleLarge
            font.weight: 700
            text: root.expanded ? Messages.texts.tooEasyLevel : root.question
        }
        Grid {
            id: buttons
            visible: root.expanded
            width: parent.width
            columns: root.buttonsSideBySide ? 2 : 1
            columnSpacing: 12
            rowSpacing: 8
            readonly property real cellWidth: root.buttonsSideBySide ? (width - columnSpacing) / 2 : width
            Item {
                width: buttons.cellWidth
                height: levelButton.height
                TolvaButton {
                    id: levelButton
                    objectName: "changeLevelButton"
                    variant: TolvaButtonVariant.Outlined
                    compact: true
                    label: Messages.texts.changeLevel
                    action: function() { root.changeLevel() }
                }
            }
            Item {
                width: buttons.cellWidth
                height: cardsButton.height
                TolvaButton {
                    id: cardsButton
                    objectName: "chooseCardsButton"
                    variant: TolvaButtonVariant.Outlined
                    compact: true
                    label: Messages.texts.selectCardsAndCats
                    action: function() { root.chooseCards() }
                }
            }
        }
    }
    TolvaTappable {
        id: toggleButton
        objectName: "optionsToggle"
        onActivated: {
            TolvaHaptics.select()
            root.toggle()
        }
        Accessible.name: root.expanded ? Messages.texts.optionsHide : Messages.texts.optionsShow
        ringRadius: width / 2
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        width: 32
        height: 32
        Rectangle { anchors.fill: parent; radius: 16; color: root.theme.subtleFill }
        TolvaIcon {
            anchors.centerIn: parent
            asset: root.expanded ? "qrc:/assets/icons/expand_less.svg" : "qrc:/assets/icons/expand_more.svg"
            size: 22
            color: root.theme.onSurfaceVariant
        }
    }
}
