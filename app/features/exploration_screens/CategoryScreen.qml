pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// One category ("/explore/cat/<id>", "?from=<offset>"): its sub-categories with their progress,
// the windows of 50 cards of a long category, or its cards with select-all.
Item {
    id: root
    objectName: "categoryScreen"
    property var page: ({})
    property string pageKey
    property alias model: categoryModel

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property var args: page && page.args ? page.args : ({})
    readonly property real columnWidth: Math.min(width - 32, 720)

    CategoryScreenModel {
        id: categoryModel
        from: root.args.from !== undefined ? root.args.from : -1
        categoryId: root.args.categoryId || ""
        tutorialHost: root
        onLockedNoticeRequested: function(text) { snack.show(text, 4000) }
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    TolvaAppBar {
        id: bar
        title: categoryModel.title
        showBack: true
        onBack: categoryModel.close()
        // The card view also closes from its end.
        TolvaAppBarAction {
            objectName: "categoryClose"
            visible: categoryModel.view === "cards" || categoryModel.view === "windows"
            icon: "qrc:/assets/icons/close.svg"
            tooltip: Messages.texts.close
            onTriggered: categoryModel.close()
        }
    }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        shown: categoryModel.shown
        onRetry: categoryModel.retry()
        dataComponent: Component {
            Item {
                // Sub-categories (after the category's own cards) or windows.
                TolvaListView {
                    id: categoryList
                    objectName: "categoryList"
                    visible: categoryModel.view !== "cards"
                    anchors.fill: parent
                    clip: true
                    topMargin: 16
                    bottomMargin: 24
                    spacing: 10
                    model: visible ? categoryModel.categories : null
                    headerContent: Column {
                        id: ownCards
                        x: (categoryList.width - root.columnWidth) / 2
                        width: root.columnWidth
                        spacing: 8
                        visible: categoryModel.view === "subcategories" && categoryModel.cardCount > 0
                        height: visible ? implicitHeight + 16 : 0
                        CategorySelectHeader {
                            width: root.columnWidth
                            screenModel: categoryModel
                        }
                        Repeater {
                            model: ownCards.visible ? categoryModel.cards : null
                            delegate: ExploreCardDelegate {
                                width: root.columnWidth
                                list: categoryModel
                            }
                        }
                    }
                    delegate: Item {
                        id: categoryRow
                        required property int index
                        required property string title
                        required property string subtitle
                        required property string icon
                        required property int learned
                        required property int total
                        width: categoryList.width
                        height: card.height
                        TolvaCategoryCard {
                            id: card
                            objectName: "categoryRow_" + categoryRow.index
                            x: (categoryList.width - root.columnWidth) / 2
                            width: root.columnWidth
                            title: categoryRow.title
                            description: categoryRow.subtitle
                            iconAsset: categoryRow.icon
                            // One ring per card, made with it and following the progress; the card
                            // puts it in its trailing place, or shows the chevron while the category
                            // has no cards.
                            trailing: categoryRow.total > 0 ? ring : null
                            onTapped: categoryModel.openCategory(categoryRow.index)
                            TolvaProgressRing {
                                id: ring
                                objectName: "categoryRing"
                                visible: card.trailing === ring
                                value: categoryRow.learned
                                total: categoryRow.total
                            }
                        }
                    }
                }

                // The cards of the category or of its window.
                TolvaAsyncView {
                    visible: categoryModel.view === "cards"
                    anchors.fill: parent
                    shown: categoryModel.cardsShown
                    onRetry: categoryModel.retryCards()
                    dataComponent: Component {
                        Item {
                            TolvaText {
                                objectName: "categoryListEmpty"
                                visible: categoryModel.listEmpty
                                anchors.centerIn: parent
                                width: parent.width - 48
                                horizontalAlignment: Text.AlignHCenter
                                textStyle: root.theme.bodyLarge
                                color: root.theme.onSurfaceVariant
                                text: Messages.texts.listEmpty
                            }
                            TolvaListView {
                                id: cardList
                                objectName: "categoryCardList"
                                visible: !categoryModel.listEmpty
                                anchors.fill: parent
                                clip: true
                                topMargin: 8
                                bottomMargin: 24
                                spacing: 8
                                model: categoryModel.cards
                                headerContent: Item {
                                    width: cardList.width
                                    height: header.height + (header.visible ? 4 : 0)
                                    CategorySelectHeader {
                                        id: header
                                        x: (cardList.width - root.columnWidth) / 2
                                        width: root.columnWidth
                                        screenModel: categoryModel
                                    }
                                }
                                delegate: ExploreCardDelegate {
                                    id: cardRow
                                    x: (cardList.width - root.columnWidth) / 2
                                    width: root.columnWidth
                                    list: categoryModel
                                    // The card details tutorial points at the first card.
                                    onAnchorChanged: if (anchor) categoryModel.tutorialTarget = cardRow
                                    Component.onCompleted: if (anchor) categoryModel.tutorialTarget = cardRow
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    TolvaSnackBar { id: snack; objectName: "categorySnack" }
}
