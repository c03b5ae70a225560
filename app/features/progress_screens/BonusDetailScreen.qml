pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The cards of one bonus pack ("/progress/bonus/<id>"): an open lock for an unlocked card,
// which opens its page, a closed one for a locked card, which answers with the locked notice.
Item {
    id: root
    objectName: "bonusDetailScreen"
    property var page: ({})
    property string pageKey
    property alias model: detailModel

    readonly property var theme: TolvaTheme.current
    readonly property var args: page && page.args ? page.args : ({})

    BonusDetailScreenModel {
        id: detailModel
        packName: root.args.title || ""
        packId: root.args.packId || ""
        onLockedNoticeRequested: function(text) { snack.show(text, 4000) }
    }
    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    TolvaAppBar { id: bar; title: detailModel.title; showBack: true; onBack: navigation.back() }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        shown: detailModel.shown
        onRetry: detailModel.retry()
        dataComponent: Component {
            Item {
                TolvaEmptyText {
                    objectName: "bonusCardsEmpty"
                    visible: detailModel.empty
                }
                TolvaShadowBox {
                    visible: !detailModel.empty
                    anchors.fill: parent
                    anchors.margins: 16
                    anchors.leftMargin: Math.max(16, (parent.width - 720) / 2 + 16)
                    anchors.rightMargin: anchors.leftMargin
                    anchors.bottomMargin: Math.max(16, parent.height - 32 - list.contentHeight)
                    color: root.theme.cardColor
                    radius: 16
                    shadowColor: root.theme.cardShadow
                    shadowBlur: 10
                    shadowOffsetY: 2
                    ListView {
                        id: list
                        objectName: "bonusCardList"
                        anchors.fill: parent
                        clip: true
                        model: detailModel.cards
                        delegate: TolvaTappable {
                            id: cardRow
                            required property int index
                            required property string title
                            required property bool locked
                            objectName: "bonusCard_" + index
                            onActivated: {
                                TolvaHaptics.select()
                                detailModel.openCard(cardRow.index)
                            }
                            ringRadius: 4
                            Accessible.name: cardRow.title
                            width: list.width
                            height: Math.max(56, cardText.implicitHeight + 24)
                            Rectangle {
                                anchors.fill: parent
                                color: root.theme.surfaceContainerHighest
                                opacity: cardRow.pressed ? 1 : 0
                            }
                            TolvaIcon {
                                id: lockIcon
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                asset: cardRow.locked ? "qrc:/assets/icons/lock.svg" : "qrc:/assets/icons/lock_open.svg"
                                size: 22
                                color: cardRow.locked ? TolvaTheme.current.strokeMuted : TolvaTheme.current.accentText
                            }
                            TolvaText {
                                id: cardText
                                anchors.left: lockIcon.right
                                anchors.leftMargin: 14
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                textStyle: root.theme.bodyLarge
                                color: cardRow.locked ? root.theme.onSurfaceVariant : root.theme.onSurface
                                text: cardRow.title
                            }
                            Rectangle {
                                visible: cardRow.index > 0
                                width: parent.width - 16
                                x: 16
                                height: 1
                                color: root.theme.divider
                            }
                        }
                    }
                }
            }
        }
    }

    TolvaSnackBar { id: snack; objectName: "bonusCardSnack" }
}
