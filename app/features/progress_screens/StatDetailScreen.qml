pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// Learned cards per level ("/progress/levels") or per category ("/progress/categories"): one
// tile per entry with a ring of its learned cards over all of them.
Item {
    id: root
    objectName: "statDetailScreen"
    property var page: ({})
    property string pageKey
    property alias model: detailModel

    readonly property TolvaThemeData theme: TolvaTheme.current

    // The mode comes with the page; the model follows the first one it is given.
    StatDetailScreenModel { id: detailModel; mode: root.page && root.page.args && root.page.args.mode ? root.page.args.mode : "" }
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
                TolvaFocusRing { target: list; anchors.fill: list; radius: 16 }
                TolvaEmptyText {
                    objectName: "statDetailEmpty"
                    visible: detailModel.empty
                }
                ListView {
                    id: list
                    objectName: "statDetailList"
                    visible: !detailModel.empty
                    anchors.fill: parent
                    anchors.leftMargin: Math.max(16, (width - 720) / 2 + 16)
                    anchors.rightMargin: anchors.leftMargin
                    clip: true
                    topMargin: 16
                    bottomMargin: 16
                    spacing: 12
                    model: detailModel.items
                    // Its tiles take no focus: the list itself takes it, and the keyboard
                    // scrolls it.
                    activeFocusOnTab: true
                    keyNavigationEnabled: false
                    Keys.onPressed: function(event) { event.accepted = TolvaKeyboard.scrollByKey(list, event.key) }
                    Accessible.role: Accessible.List
                    delegate: TolvaShadowBox {
                        id: tile
                        required property int index
                        required property string title
                        required property int learned
                        required property int total
                        objectName: "statTile_" + index
                        width: list.width
                        height: Math.max(72, tileTitle.implicitHeight + 32)
                        color: root.theme.cardColor
                        radius: 16
                        shadowColor: root.theme.cardShadow
                        shadowBlur: 10
                        shadowOffsetY: 2
                        TolvaText {
                            id: tileTitle
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - ring.width - 48
                            textStyle: root.theme.titleSmall
                            font.weight: 700
                            color: root.theme.onSurface
                            text: tile.title
                        }
                        TolvaProgressRing {
                            id: ring
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            value: tile.learned
                            total: tile.total
                        }
                    }
                }
            }
        }
    }
}
