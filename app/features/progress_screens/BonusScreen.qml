pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The bonus packs ("/progress/bonus"): one tile per pack, locked until one of its cards is
// unlocked, with a ring of its unlocked cards; a dialogue pack opens its dialogue.
Item {
    id: root
    objectName: "bonusScreen"
    property var page: ({})
    property string pageKey
    property alias model: bonusModel

    readonly property var theme: TolvaTheme.current

    BonusScreenModel {
        id: bonusModel
        onLockedNoticeRequested: function(text) { snack.show(text, 4000) }
    }
    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    TolvaAppBar {
        id: bar
        title: Messages.texts.bonusCat
        showBack: true
        onBack: navigation.back()
        TolvaAppBarAction {
            objectName: "bonusSearch"
            icon: "qrc:/assets/icons/search.svg"
            tooltip: Messages.texts.search
            onTriggered: bonusModel.openSearch()
        }
    }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        shown: bonusModel.shown
        onRetry: bonusModel.retry()
        dataComponent: Component {
            Item {
                TolvaEmptyText {
                    objectName: "bonusEmpty"
                    visible: bonusModel.empty
                }
                ListView {
                    id: list
                    objectName: "bonusPackList"
                    visible: !bonusModel.empty
                    anchors.fill: parent
                    anchors.leftMargin: Math.max(16, (width - 720) / 2 + 16)
                    anchors.rightMargin: anchors.leftMargin
                    clip: true
                    topMargin: 16
                    bottomMargin: 16
                    spacing: 12
                    model: bonusModel.packs
                    delegate: TolvaTappable {
                        id: tile
                        required property int index
                        required property string title
                        required property string subtitle
                        required property int learned
                        required property int total
                        required property bool locked
                        objectName: "bonusPack_" + index
                        onActivated: {
                            TolvaHaptics.select()
                            bonusModel.openPack(tile.index)
                        }
                        ringRadius: 18
                        Accessible.name: tile.title + (tile.subtitle !== "" ? ", " + tile.subtitle : "")
                        width: list.width
                        height: Math.max(76, texts.implicitHeight + 28)
                        TolvaShadowBox {
                            anchors.fill: parent
                            color: tile.pressed ? root.theme.surfaceContainerHighest : root.theme.cardColor
                            radius: 16
                            shadowColor: root.theme.cardShadow
                            shadowBlur: 10
                            shadowOffsetY: 2
                        }
                        Rectangle {
                            id: lockBox
                            visible: tile.locked
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: 40
                            height: 40
                            radius: 10
                            color: root.theme.surfaceContainerHighest
                            TolvaIcon { anchors.centerIn: parent; asset: "qrc:/assets/icons/lock.svg"; size: 20; color: root.theme.onSurfaceVariant }
                        }
                        TolvaProgressRing {
                            id: ring
                            visible: !tile.locked
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            value: tile.learned
                            total: tile.total
                        }
                        Column {
                            id: texts
                            anchors.left: parent.left
                            anchors.leftMargin: 14 + Math.max(lockBox.width, ring.width) + 14
                            anchors.right: arrow.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            TolvaText {
                                width: parent.width
                                textStyle: root.theme.titleSmall
                                font.weight: 700
                                color: tile.locked ? root.theme.onSurfaceVariant : root.theme.onSurface
                                text: tile.title
                            }
                            TolvaText {
                                width: parent.width
                                visible: tile.subtitle !== ""
                                textStyle: root.theme.bodySmall
                                color: root.theme.onSurfaceVariant
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                text: tile.subtitle
                            }
                        }
                        TolvaChevron {
                            id: arrow
                        }
                    }
                }
            }
        }
    }

    TolvaSnackBar { id: snack; objectName: "bonusSnack" }
}
