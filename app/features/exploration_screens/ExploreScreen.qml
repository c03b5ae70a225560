pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The exploration tab ("/explore"): the conversation banner, then one card per root category.
Item {
    id: root
    objectName: "exploreScreen"
    property var page: ({})
    property string pageKey
    property alias model: exploreModel

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property real columnWidth: Math.min(width - 32, 720)

    ExploreScreenModel {
        id: exploreModel
        tutorialHost: root
        tutorialSearch: searchAction
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    TolvaAppBar {
        id: bar
        title: Messages.texts.menuExplore
        TolvaAppBarAction {
            objectName: "exploreAddCard"
            icon: "qrc:/assets/icons/add.svg"
            tooltip: Messages.texts.addNewCard
            onTriggered: exploreModel.addCard()
        }
        TolvaAppBarAction {
            id: searchAction
            objectName: "exploreSearch"
            icon: "qrc:/assets/icons/search.svg"
            tooltip: Messages.texts.search
            onTriggered: exploreModel.openSearch()
        }
    }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        shown: exploreModel.shown
        onRetry: exploreModel.retry()
        dataComponent: Component {
            TolvaListView {
                id: list
                objectName: "exploreCategoryList"
                clip: true
                topMargin: 16
                bottomMargin: 24
                spacing: 10
                model: exploreModel.categories
                Component.onCompleted: exploreModel.tutorialList = list
                // The first screenful enters staggered; rows scrolled in later just show.
                property bool entering: true
                Timer { running: true; interval: 2000; onTriggered: list.entering = false }
                headerContent: Item {
                    width: list.width
                    height: banner.height + 14
                    TolvaChatBanner {
                        id: banner
                        objectName: "exploreChatBanner"
                        x: (list.width - root.columnWidth) / 2
                        width: root.columnWidth
                        subtitle: Messages.texts.exploreBannerTolvachatTitle + " · " + Messages.texts.exploreBannerTolvachatDesc
                        onTapped: exploreModel.openChat()
                        TolvaEntrance { objectName: "exploreEntrance"; index: 0 }
                    }
                }
                delegate: TolvaCategoryCard {
                    id: categoryCard
                    required property int index
                    required title
                    required property string icon
                    objectName: "exploreCategory_" + index
                    x: (list.width - root.columnWidth) / 2
                    width: root.columnWidth
                    iconAsset: icon
                    onTapped: exploreModel.openCategory(index)
                    TolvaEntrance {
                        objectName: "exploreEntrance"
                        target: list.entering ? categoryCard : null
                        index: Math.min(categoryCard.index + 1, 12)
                    }
                }
            }
        }
    }
}
