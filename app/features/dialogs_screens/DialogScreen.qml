pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// A dialogue's step ("/dialogs/:id/play/:mode"): the player of the three listening steps with
// its hand-off card, or, for the card step, the lines as a chat with a learning-state button
// on each.
Item {
    id: root
    objectName: "dialogScreen"
    property var page: ({})
    property string pageKey
    property alias model: screenModel

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property DialogPlayer player: screenModel.player

    DialogScreenModel { id: screenModel }
    Component.onCompleted: screenModel.open(root.page && root.page.args ? root.page.args : ({}))

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: screenModel.title
        showBack: true
        onBack: screenModel.stop()
        TolvaAppBarAction {
            objectName: "helpButton"
            icon: "qrc:/assets/icons/help.svg"
            tooltip: Messages.texts.help
            onTriggered: screenModel.openHelp()
        }
    }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 720)
        shown: screenModel.shown
        onRetry: screenModel.retry()
        dataComponent: Component {
            Item {
                TolvaEmptyText {
                    objectName: "dialogNoLines"
                    visible: screenModel.empty
                }
                TolvaSlot {
                    anchors.fill: parent
                    fill: true
                    sourceComponent: screenModel.empty ? null : screenModel.chooseCard ? chatView : playerView
                }
            }
        }
    }

    Component {
        id: playerView
        Item {
            // Header: the step and its place among the four.
            Column {
                id: header
                x: 20
                y: 16
                width: parent.width - 40
                spacing: 6
                TolvaText {
                    objectName: "dialogStepProgress"
                    textStyle: root.theme.labelLarge
                    color: root.theme.onSurfaceVariant
                    text: screenModel.stepProgressText
                }
                TolvaText {
                    objectName: "dialogStepLabel"
                    width: parent.width
                    textStyle: root.theme.titleLarge
                    font.weight: 800
                    text: screenModel.stepLabel
                }
                Row {
                    width: parent.width
                    spacing: 6
                    topPadding: 4
                    Repeater {
                        model: 4
                        Rectangle {
                            required property int index
                            width: (header.width - 18) / 4
                            height: 4
                            radius: 2
                            color: index < screenModel.stepPosition ? root.theme.primary
                                 : index === screenModel.stepPosition ? TolvaTheme.yellow
                                 : root.theme.progressTrack
                        }
                    }
                }
            }
            // The lines played so far.
            Rectangle {
                id: lineBar
                objectName: "dialogLineProgress"
                anchors.top: header.bottom
                anchors.topMargin: 14
                x: 20
                width: parent.width - 40
                height: 4
                radius: 2
                color: TolvaTheme.current.subtleFill
                Rectangle {
                    width: parent.width * root.player.progress
                    height: parent.height
                    radius: 2
                    color: root.theme.primary
                    Behavior on width { NumberAnimation { duration: 200 } }
                }
            }
            Flickable {
                anchors.top: lineBar.bottom
                anchors.bottom: controls.top
                width: parent.width
                clip: true
                contentHeight: Math.max(height, stage.implicitHeight + 48)
                Column {
                    id: stage
                    x: 20
                    width: parent.width - 40
                    y: Math.max(24, (parent.height - implicitHeight) / 2 - (handoff.visible ? 0 : 20))
                    spacing: 24
                    DialogLineView {
                        width: parent.width
                        line: screenModel.currentLine
                    }
                    DialogHandoffCard {
                        id: handoff
                        objectName: "dialogHandoff"
                        visible: root.player.finished
                        width: parent.width
                        player: root.player
                        doneText: screenModel.handoffDone
                        upNextText: screenModel.handoffUpNext
                        hasNext: screenModel.hasNextStep
                    }
                }
            }
            Row {
                id: controls
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 24
                MediaRoundButton {
                    objectName: "dialogPlayPause"
                    size: 64
                    highlighted: root.player.showsPause
                    icon: root.player.showsPause ? "qrc:/assets/icons/pause.svg" : "qrc:/assets/icons/play.svg"
                    tooltip: root.player.showsPause ? Messages.texts.dialogHandoffPause : Messages.texts.dialogHandoffResume
                    onActivated: root.player.playPause()
                }
                MediaRoundButton {
                    objectName: "dialogStop"
                    size: 64
                    icon: "qrc:/assets/icons/stop.svg"
                    tooltip: Messages.texts.stopRecording
                    onActivated: screenModel.stop()
                }
            }
        }
    }

    Component {
        id: chatView
        Item {
            ListView {
                id: chat
                objectName: "dialogChat"
                anchors.top: parent.top
                anchors.bottom: doneArea.top
                width: parent.width
                clip: true
                topMargin: 16
                bottomMargin: 16
                spacing: 10
                model: screenModel.lines
                delegate: DialogChatRow {
                    required property int index
                    required property string text
                    required property bool isRight
                    required property bool isComment
                    required property string persona
                    required property string avatar
                    required property string learnState
                    objectName: "dialogChatRow_" + index
                    x: 12
                    width: chat.width - 24
                    lineText: text
                    rightSide: isRight
                    comment: isComment
                    personaName: persona
                    avatarSource: avatar
                    lineState: learnState
                    onPlay: screenModel.playLine(index)
                    onCycle: screenModel.cycleState(index)
                }
            }
            Item {
                id: doneArea
                anchors.bottom: parent.bottom
                width: parent.width
                height: doneButton.height + 32
                TolvaButton {
                    id: doneButton
                    objectName: "dialogDoneButton"
                    x: 16
                    y: 16
                    width: parent.width - 32
                    variant: TolvaButtonVariant.Brand
                    label: Messages.texts.done
                    action: function() {
                        TolvaHaptics.select()
                        screenModel.done()
                    }
                }
            }
        }
    }
}
