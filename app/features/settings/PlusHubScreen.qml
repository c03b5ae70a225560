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
            PlusMenuTile { objectName: "plusSearch"; icon: "qrc:/assets/icons/search.svg"; title: Messages.texts.search; onActivated: hub.open("search") }
            PlusMenuTile {
                objectName: "plusDialogs"
                visible: hub.showDialogs
                icon: "qrc:/assets/icons/dialogue.svg"
                title: Messages.texts.menuDialog
                onActivated: hub.open("dialogs")
            }
            PlusMenuTile {
                objectName: "plusAcademy"
                visible: hub.showAcademy
                icon: "qrc:/assets/icons/lecon.svg"
                title: Messages.texts.premiumCourses
                onActivated: hub.open("academy")
            }
            PlusMenuTile { objectName: "plusHandsFree"; icon: "qrc:/assets/icons/mainlibres.svg"; title: Messages.texts.menuHandsFree; onActivated: hub.open("handsFree") }
            PlusMenuTile { objectName: "plusSettings"; icon: "qrc:/assets/icons/settings.svg"; title: Messages.texts.settings; onActivated: hub.open("settings") }
            PlusMenuTile { objectName: "plusContact"; icon: "qrc:/assets/icons/contact.svg"; title: Messages.texts.contactButton; onActivated: hub.open("contact") }
            PlusMenuTile { objectName: "plusAbout"; icon: "qrc:/assets/icons/info.svg"; title: Messages.texts.about; onActivated: hub.open("about") }
        }
    }

    component PlusMenuTile: TolvaTappable {
        id: tile
        property url icon
        property string title
        width: list.width
        implicitHeight: Math.max(60, tileTitle.implicitHeight + 28)
        height: visible ? implicitHeight : 0
        onActivated: TolvaHaptics.select()
        ringRadius: 12
        Accessible.name: title
        TolvaShadowBox {
            anchors.fill: parent
            color: tile.pressed ? root.theme.surfaceContainerHighest : root.theme.cardColor
            radius: 10
            shadowColor: root.theme.cardShadow
            shadowBlur: 8
            shadowOffsetY: 1
        }
        TolvaIcon {
            id: tileIcon
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            asset: tile.icon
            size: 26
            color: root.theme.accentText
        }
        TolvaText {
            id: tileTitle
            anchors.left: tileIcon.right
            anchors.leftMargin: 16
            anchors.right: tileArrow.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            textStyle: root.theme.titleSmall
            font.weight: 600
            color: root.theme.onSurface
            text: tile.title
        }
        TolvaChevron {
            id: tileArrow
            anchors.rightMargin: 14
        }
    }
}
