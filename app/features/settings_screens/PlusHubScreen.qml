pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The More tab ("/settings"): the chat assistant's banner and the entries without a tab.
Item {
    id: root
    objectName: "plusHubScreen"
    property var page: ({})
    property string pageKey
    property alias model: hub

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property real contentWidth: Math.min(width, 720)

    PlusHubModel { id: hub }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: Messages.texts.menuMore
        TolvaAppBarAction {
            objectName: "plusHubHelp"
            icon: "qrc:/assets/icons/help.svg"
            tooltip: Messages.texts.help
            onTriggered: hub.open("help")
        }
    }

    Flickable {
        id: scroller
        objectName: "plusHubList"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        contentHeight: list.implicitHeight + 40
        TolvaMotionList {
            id: list
            x: (scroller.width - root.contentWidth) / 2 + 16
            y: 16
            width: root.contentWidth - 32
            spacing: 10

            TolvaChatBanner {
                objectName: "plusHubChatBanner"
                width: list.width
                subtitle: Messages.texts.tolvaChatPromoDesc
                onTapped: hub.open("chat")
            }
            Repeater {
                model: hub.entries
                delegate: PlusMenuTile {
                    required property string entryId
                    required property string tileName
                    required property string title
                    required property string icon
                    required property bool offered
                    objectName: tileName
                    visible: offered
                    tileTitle: title
                    tileIcon: icon
                    onActivated: hub.open(entryId)
                }
            }
        }
    }

    component PlusMenuTile: TolvaTappable {
        id: tile
        property url tileIcon
        property string tileTitle
        width: list.width
        implicitHeight: Math.max(60, tileTitleItem.implicitHeight + 28)
        height: visible ? implicitHeight : 0
        onActivated: TolvaHaptics.select()
        ringRadius: 12
        Accessible.name: tileTitle
        TolvaShadowBox {
            anchors.fill: parent
            color: tile.pressed ? root.theme.surfaceContainerHighest : root.theme.cardColor
            radius: 10
            shadowColor: root.theme.cardShadow
            shadowBlur: 8
            shadowOffsetY: 1
        }
        TolvaIcon {
            id: tileIconItem
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            asset: tile.tileIcon
            size: 26
            color: root.theme.accentText
        }
        TolvaText {
            id: tileTitleItem
            anchors.left: tileIconItem.right
            anchors.leftMargin: 16
            anchors.right: tileArrow.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            textStyle: root.theme.titleSmall
            font.weight: 600
            color: root.theme.onSurface
            text: tile.tileTitle
        }
        TolvaChevron {
            id: tileArrow
            anchors.rightMargin: 14
        }
    }
}
