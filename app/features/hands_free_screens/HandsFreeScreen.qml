pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The hands-free mode ("/hands-free"): its settings, or the card being heard; the progress of
// the run and the round controls (previous, replay, play or pause, settings).
Item {
    id: root
    objectName: "handsFreeScreen"
    property var page: ({})
    property string pageKey
    property alias model: handsFree

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool inSettings: handsFree.phase === "settings"

    HandsFreeScreenModel { id: handsFree }

    Connections {
        target: handsFree
        function onLeaveConfirmRequested(title, message, yes, no) {
            const answering = TolvaModal.showDialog(root, {title: title, content: message, confirmLabel: yes, cancelLabel: no})
            if (answering)
                answering.then(function(answer) { handsFree.answerLeave(answer === true) })
        }
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: Messages.texts.menuHandsFree
        showBack: true
        onBack: handsFree.back()
        TolvaAppBarAction {
            objectName: "helpButton"
            icon: "qrc:/assets/icons/help.svg"
            tooltip: Messages.texts.help
            onTriggered: handsFree.openHelp()
        }
    }

    Rectangle {
        id: progressTrack
        objectName: "handsFreeProgress"
        anchors.top: bar.bottom
        width: parent.width
        height: 6
        color: TolvaTheme.current.subtleFill
        Rectangle {
            width: parent.width * handsFree.progress
            height: parent.height
            color: root.theme.primary
            Behavior on width { NumberAnimation { duration: 250 } }
        }
    }

    // Opened before the course was mounted: the screen says it could not load.
    TolvaText {
        objectName: "handsFreeLoadError"
        visible: handsFree.loadFailed
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        horizontalAlignment: Text.AlignHCenter
        text: Messages.texts.flashcardsSaveErrorMSG
    }

    Item {
        id: body
        visible: !handsFree.loadFailed
        anchors.top: progressTrack.bottom
        anchors.bottom: controls.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 640)

        // The settings panel.
        Flickable {
            objectName: "handsFreeSettings"
            visible: root.inSettings
            anchors.fill: parent
            clip: true
            contentHeight: settings.implicitHeight + 40
            Column {
                id: settings
                x: 16
                y: 20
                width: parent.width - 32
                spacing: 22
                Rectangle {
                    objectName: "handsFreeNoCards"
                    visible: handsFree.empty
                    width: parent.width
                    height: noCards.implicitHeight + 28
                    radius: 12
                    color: root.theme.warmContainer
                    TolvaText {
                        id: noCards
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 32
                        textStyle: root.theme.bodyLarge
                        text: Messages.texts.handsFreeNoCards
                    }
                }
                Column {
                    width: parent.width
                    spacing: 10
                    TolvaText {
                        width: parent.width
                        textStyle: root.theme.titleMedium
                        font.weight: 800
                        text: Messages.texts.maxCardsPerReviewSession.trim()
                    }
                    HandsFreeChoiceChips {
                        width: parent.width
                        namePrefix: "cardCount_"
                        options: handsFree.countOptions
                        selectedIndex: handsFree.countIndex
                        onChosen: value => handsFree.setCardCount(value)
                    }
                }
                Column {
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: [{mode: "learnt", label: Messages.texts.handsFreeModeLearnt, icon: "qrc:/assets/icons/reviser.svg"},
                                {mode: "favourite", label: Messages.texts.handsFreeModeFavourite, icon: "qrc:/assets/icons/heart.svg"},
                                {mode: "newCards", label: Messages.texts.handsFreeModeNew, icon: "qrc:/assets/icons/add_circle.svg"}]
                        TolvaTappable {
                            id: tile
                            required property var modelData
                            readonly property bool selected: handsFree.cardMode === modelData.mode
                            objectName: "cardMode_" + modelData.mode
                            width: settings.width
                            height: 60
                            onActivated: {
                                TolvaHaptics.select()
                                handsFree.setCardMode(tile.modelData.mode)
                            }
                            ringRadius: 12
                            Accessible.role: Accessible.RadioButton
                            Accessible.checked: selected
                            Accessible.name: modelData.label
                            Rectangle {
                                anchors.fill: parent
                                radius: 12
                                color: tile.selected ? TolvaTheme.current.selectedFill : root.theme.surface
                                border.width: tile.selected ? 2 : 1
                                border.color: tile.selected ? root.theme.primary : root.theme.outlineVariant
                            }
                            TolvaIcon {
                                id: tileIcon
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                asset: tile.modelData.icon
                                size: 24
                                color: tile.selected ? root.theme.accentText : root.theme.onSurfaceVariant
                            }
                            TolvaText {
                                anchors.left: tileIcon.right
                                anchors.leftMargin: 14
                                anchors.right: mark.left
                                anchors.verticalCenter: parent.verticalCenter
                                textStyle: root.theme.titleMedium
                                font.weight: tile.selected ? 800 : 600
                                text: tile.modelData.label
                            }
                            TolvaIcon {
                                id: mark
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                asset: tile.selected ? "qrc:/assets/icons/check_circle.svg" : "qrc:/assets/icons/circle_outline.svg"
                                size: 22
                                color: tile.selected ? root.theme.accentText : root.theme.strokeMuted
                            }
                        }
                    }
                }
                Column {
                    width: parent.width
                    spacing: 10
                    TolvaText {
                        width: parent.width
                        textStyle: root.theme.titleMedium
                        font.weight: 800
                        text: Messages.texts.handsFreeThinkingTime
                    }
                    HandsFreeChoiceChips {
                        width: parent.width
                        namePrefix: "thinking_"
                        options: handsFree.thinkingOptions
                        selectedIndex: handsFree.thinkingIndex
                        onChosen: value => handsFree.setThinkingSeconds(value)
                    }
                }
            }
        }

        // The card being heard.
        Item {
            visible: !root.inSettings
            anchors.fill: parent
            TolvaText {
                objectName: "handsFreeNoCurrent"
                visible: !handsFree.hasCurrent
                anchors.centerIn: parent
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.bodyLarge
                color: root.theme.onSurfaceVariant
                text: Messages.texts.handsFreeNoCards
            }
            Rectangle {
                objectName: "handsFreeCard"
                visible: handsFree.hasCurrent
                anchors.centerIn: parent
                width: parent.width - 32
                height: Math.min(parent.height - 32, Math.max(260, cardTexts.implicitHeight + 64))
                radius: 20
                color: root.theme.surface
                border.width: 1
                border.color: root.theme.outlineVariant
                Column {
                    id: cardTexts
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 20
                    TolvaText {
                        objectName: "handsFreePrompt"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        textStyle: root.theme.headlineSmall
                        font.weight: 800
                        text: handsFree.prompt
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 48
                        height: 3
                        radius: 1.5
                        color: TolvaTheme.yellow
                    }
                    TolvaText {
                        objectName: "handsFreeAnswer"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        textStyle: handsFree.phase === "answer" ? root.theme.titleLarge : root.theme.bodyLarge
                        font.italic: handsFree.phase !== "answer"
                        color: handsFree.phase === "answer" ? root.theme.accentText : root.theme.onSurfaceVariant
                        text: handsFree.phase === "answer" ? handsFree.answer : Messages.texts.handsFreeGuessPrompt
                    }
                }
            }
        }
    }

    Row {
        id: controls
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 18
        MediaRoundButton {
            objectName: "handsFreePrevious"
            anchors.verticalCenter: parent.verticalCenter
            enabled: handsFree.canPrevious && !root.inSettings
            icon: "qrc:/assets/icons/skip_previous.svg"
            tooltip: Messages.texts.navigateBack
            onActivated: handsFree.previous()
        }
        MediaRoundButton {
            objectName: "handsFreeReplay"
            anchors.verticalCenter: parent.verticalCenter
            enabled: !root.inSettings
            icon: "qrc:/assets/icons/replay.svg"
            tooltip: Messages.texts.dialogHandoffReplay
            onActivated: handsFree.replay()
        }
        MediaRoundButton {
            objectName: "handsFreeMain"
            anchors.verticalCenter: parent.verticalCenter
            size: 76
            highlighted: handsFree.playing
            icon: handsFree.playing ? "qrc:/assets/icons/pause.svg" : "qrc:/assets/icons/play.svg"
            tooltip: handsFree.playing ? Messages.texts.dialogHandoffPause : Messages.texts.dialogHandoffResume
            onActivated: handsFree.mainAction()
        }
        MediaRoundButton {
            objectName: "handsFreeSettingsButton"
            anchors.verticalCenter: parent.verticalCenter
            enabled: !root.inSettings
            icon: "qrc:/assets/icons/settings.svg"
            tooltip: Messages.texts.settings
            onActivated: handsFree.openSettings()
        }
    }
}
