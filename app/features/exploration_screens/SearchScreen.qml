pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The card search ("/explore/search"): a field in the bar (a search 300 ms after the last key,
// at once on the keyboard's search action), the found cards, then the invitation to make a
// card of the query and the outside lookup links.
Item {
    id: root
    objectName: "searchScreen"
    property var page: ({})
    property string pageKey
    property alias model: searchModel
    property alias field: field
    // The field takes the keyboard once the page is at rest (RoutePage): taken as the page was
    // made, a screen reader took it as already there and said nothing.
    readonly property Item mainAction: field.input
    // A screen reader names the page by it (RoutePage): the page has no title bar.
    readonly property string pageTitle: Messages.texts.search

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property real columnWidth: Math.min(width - 32, 720)

    SearchScreenModel {
        id: searchModel
        onLockedNoticeRequested: function(text) { snack.show(text, 4000) }
    }
    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    Rectangle {
        id: bar
        width: parent.width
        height: root.theme.appBarHeight + 16
        color: root.theme.appBarBackground
        TolvaTappable {
            id: back
            objectName: "appBarBack"
            width: 48
            height: 48
            readonly property bool backControl: true
            anchors.verticalCenter: parent.verticalCenter
            ringRadius: width / 2
            ringGap: -2
            Accessible.name: Messages.texts.navigateBack
            // The desktop's back keys call activate() of the back control in front.
            function activate() {
                TolvaHaptics.select()
                navigation.back()
            }
            onActivated: back.activate()
            TolvaIcon {
                anchors.centerIn: parent
                asset: "qrc:/assets/icons/arrow_back.svg"
                size: 24
                color: root.theme.appBarForeground
            }
        }
        TolvaTextField {
            id: field
            objectName: "searchField"
            anchors.left: back.right
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            input.placeholderText: Messages.texts.search
            input.inputMethodHints: Qt.ImhNoAutoUppercase
            // The keyboard's action key says "search".
            input.EnterKey.type: Qt.EnterKeySearch
            input.maximumLength: searchModel.maxQueryLength
            onEdited: function(text) { searchModel.type(text) }
            Connections {
                target: field.input
                function onAccepted() { searchModel.submit(field.text) }
            }
        }
    }

    // A screen reader says how many cards were found as they are shown.
    TolvaScreenReaderNotice {
        id: countNotice
        objectName: "searchCountNotice"
        readonly property string count: searchModel.blank || searchModel.shown !== TolvaAsyncViewState.Data ? ""
                                      : Messages.text("searchResultCount", [searchModel.resultCount])
        onCountChanged: countNotice.say(countNotice.count)
    }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: !searchModel.blank
        shown: searchModel.shown
        onRetry: searchModel.retry()
        dataComponent: Component {
            TolvaListView {
                id: results
                objectName: "searchResults"
                clip: true
                topMargin: 12
                bottomMargin: 24
                spacing: 8
                model: searchModel.cards
                headerContent: Item {
                    width: results.width
                    height: searchModel.hasResults ? 0 : noResult.implicitHeight + 40
                    TolvaText {
                        id: noResult
                        objectName: "searchNoResult"
                        visible: !searchModel.hasResults
                        y: 24
                        x: (results.width - root.columnWidth) / 2
                        width: root.columnWidth
                        horizontalAlignment: Text.AlignHCenter
                        textStyle: root.theme.titleMedium
                        color: root.theme.onSurfaceVariant
                        text: Messages.texts.searchNoResult
                    }
                }
                delegate: ExploreCardDelegate {
                    id: resultRow
                    objectName: "searchResult_" + index
                    x: (results.width - root.columnWidth) / 2
                    width: root.columnWidth
                    list: searchModel
                    // The found cards come before the links under them in Tab order, which is
                    // that of the list's children: the footer, made before the rows, goes last
                    // again (a new parent puts it at the end).
                    Component.onCompleted: {
                        const footer = results.footerItem
                        if (footer) {
                            const holder = footer.parent
                            footer.parent = null
                            footer.parent = holder
                        }
                    }
                }
                // The invitation to make a card and the lookup links, under the results or alone.
                footerContent: Item {
                    width: results.width
                    height: extras.height + 8
                    Column {
                        id: extras
                        x: (results.width - root.columnWidth) / 2
                        width: root.columnWidth
                        spacing: 10
                        visible: !searchModel.blank
                        Item { width: 1; height: 6 }
                        TolvaText {
                            objectName: "searchCreateText"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            textStyle: root.theme.bodyLarge
                            color: root.theme.onSurface
                            text: searchModel.createLabel
                        }
                        TolvaButton {
                            objectName: "searchCreateCard"
                            anchors.horizontalCenter: parent.horizontalCenter
                            label: Messages.texts.addNewCard
                            action: function() { searchModel.createCard() }
                        }
                        Item { width: 1; height: 6 }
                        Repeater {
                            model: searchModel.links
                            delegate: ExternalLinkRow {
                                required property int index
                                required property var modelData
                                objectName: "searchLink_" + index
                                width: root.columnWidth
                                link: modelData
                                onTapped: searchModel.openLink(index)
                            }
                        }
                    }
                }
            }
        }
    }

    TolvaSnackBar { id: snack; objectName: "searchSnack" }
}
