import QtQuick
import Tolva.Screens

// The end of a listening step: what comes next, the countdown that starts it by itself, and
// replay, pause and start-now buttons.
Rectangle {
    id: root
    property DialogPlayer player
    property string doneText
    property string upNextText
    property bool hasNext: true

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool paused: player ? player.countdownPaused : false
    implicitHeight: content.implicitHeight + 36
    height: implicitHeight
    radius: 16
    color: root.theme.surface
    border.width: 1
    border.color: root.theme.outlineVariant

    Column {
        id: content
        x: 18
        y: 18
        width: parent.width - 36
        spacing: 10
        Row {
            spacing: 8
            TolvaIcon {
                anchors.verticalCenter: parent.verticalCenter
                asset: "qrc:/assets/icons/check_circle.svg"
                size: 22
                color: root.theme.accentText
            }
            TolvaText {
                objectName: "handoffDone"
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.titleMedium
                font.weight: 800
                text: root.doneText
            }
        }
        TolvaText {
            objectName: "handoffUpNext"
            visible: root.upNextText !== ""
            width: parent.width
            textStyle: root.theme.bodyLarge
            color: root.theme.onSurfaceVariant
            text: root.upNextText
        }
        TolvaText {
            objectName: "handoffPausedHint"
            visible: root.paused
            width: parent.width
            textStyle: root.theme.bodyMedium
            font.italic: true
            color: root.theme.onSurfaceVariant
            text: Messages.texts.dialogHandoffPausedHint
        }
        Rectangle {
            objectName: "handoffCountdown"
            visible: root.hasNext
            width: parent.width
            height: 4
            radius: 2
            color: TolvaTheme.current.subtleFill
            Rectangle {
                width: parent.width * (root.player ? root.player.countdownFraction : 0)
                height: parent.height
                radius: 2
                color: root.paused ? root.theme.outline : TolvaTheme.yellow
            }
        }
        Flow {
            width: parent.width
            spacing: 8
            topPadding: 4
            readonly property real third: (width - 16) / 3
            readonly property bool narrow: third < 104
            TolvaButton {
                objectName: "handoffReplay"
                width: parent.narrow ? parent.width : parent.third
                compact: true
                variant: TolvaButtonVariant.Outlined
                label: Messages.texts.dialogHandoffReplay
                action: function() { root.player.replay() }
            }
            TolvaButton {
                objectName: "handoffPause"
                visible: root.hasNext
                width: parent.narrow ? (parent.width - 8) / 2 : parent.third
                compact: true
                variant: TolvaButtonVariant.Outlined
                label: root.paused ? Messages.texts.dialogHandoffResume : Messages.texts.dialogHandoffPause
                action: function() { root.player.toggleCountdownPause() }
            }
            TolvaButton {
                objectName: "handoffStartNow"
                visible: root.hasNext
                width: parent.narrow ? (parent.width - 8) / 2 : parent.third
                compact: true
                variant: TolvaButtonVariant.Brand
                label: Messages.texts.dialogHandoffStartNow
                action: function() { root.player.startNow() }
            }
        }
    }
}
