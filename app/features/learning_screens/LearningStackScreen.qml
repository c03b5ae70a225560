pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The learning stack ("/stack"): the cards proposed for learning, ticked or not, more cards,
// the options panel and its level sheet, and the button that hands the ticked cards to the
// learning path.
Item {
    id: root
    objectName: "learningStackScreen"
    property var page: ({})
    property string pageKey
    property alias model: stackModel

    readonly property TolvaThemeData theme: TolvaTheme.current

    LearningStackModel { id: stackModel }

    Connections {
        target: stackModel
        function onDialogRequested(title, message, confirmLabel, cancelLabel, question) {
            const answering = TolvaModal.showDialog(root, {title: title, content: message,
                                                           confirmLabel: confirmLabel, cancelLabel: cancelLabel})
            if (answering)
                answering.then(function(answer) { stackModel.answerDialog(answer, question) })
            else
                stackModel.answerDialog(false, question) // no dialog could be shown: nothing may wait for it
        }
        function onLevelSheetRequested(sheet) {
            // The sheet closes itself when the model asks (levelSheetCloseRequested).
            TolvaModal.showSheet(root, "qrc:/Tolva/Screens/features/learning_screens/LevelSheetContent.qml",
                                 Messages.texts.changeLevel, {content: sheet, stackModel: stackModel})
        }
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: Messages.texts.learn
        TolvaAppBarAction {
            objectName: "helpButton"
            icon: "qrc:/assets/icons/help.svg"
            tooltip: Messages.texts.help
            onTriggered: stackModel.openHelp()
        }
    }

    TolvaAsyncView {
        id: body
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 640)
        shown: stackModel.shown
        onRetry: stackModel.retry()
        dataComponent: Component {
            Item {
                id: stackBody
                // The options, the header and the cards scroll as one: the open options take
                // what room their text needs at any text size.
                TolvaListView {
                    id: list
                    objectName: "stackList"
                    anchors.top: parent.top
                    anchors.bottom: learnArea.top
                    width: parent.width
                    clip: true
                    bottomMargin: 12
                    spacing: 8
                    model: stackModel.cards
                    // A header that grows (the options opening) pushes the cards down instead of
                    // going up out of sight while the list shows its top.
                    property bool showsTop: true
                    onContentYChanged: showsTop = contentY <= originY + 0.5
                    onOriginYChanged: if (showsTop) contentY = originY
                    headerContent: Component { LearningStackHeader { width: list.width; stackModel: root.model } }
                    delegate: Item {
                        id: cardRow
                        required property int index
                        required property string original
                        required property string translation
                        required property bool selected
                        width: list.width
                        height: tile.implicitHeight
                        StackCardTile {
                            id: tile
                            objectName: "stackCard_" + cardRow.index
                            x: 12
                            width: parent.width - 24
                            height: implicitHeight
                            original: cardRow.original
                            translation: cardRow.translation
                            selected: cardRow.selected
                            onToggled: stackModel.toggle(cardRow.index)
                        }
                    }
                    footerContent: Component {
                        LearningStackFooter {
                            width: list.width
                            stackModel: root.model
                            room: list.height - (list.headerItem ? list.headerItem.height : 0)
                        }
                    }
                }
                Rectangle {
                    id: learnArea
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: learnButton.height + 32
                    color: "transparent"
                    TolvaButton {
                        id: learnButton
                        objectName: "learnButton"
                        x: 16
                        y: 16
                        width: parent.width - 32
                        variant: TolvaButtonVariant.Brand
                        label: stackModel.learnLabel
                        action: stackModel.selectedCount > 0 ? function() {
                            TolvaHaptics.select()
                            stackModel.learn()
                        } : null
                    }
                }
            }
        }
    }
}
