import QtQuick
import Tolva.Screens

// The progress of a running synchronisation: a title by phase, a bar, the detail line and a
// reassuring line. Empty while no synchronisation reports progress.
Column {
    id: root
    objectName: "syncProgressView"
    property alias model: progressModel
    readonly property TolvaThemeData theme: TolvaTheme.current
    width: parent ? parent.width : 320
    spacing: 12
    visible: progressModel.visible

    SyncProgressModel { id: progressModel }

    TolvaText {
        objectName: "syncProgressTitle"
        width: parent.width
        textStyle: root.theme.titleMedium
        text: progressModel.title
    }
    Rectangle {
        id: track
        objectName: "syncProgressBar"
        width: parent.width
        height: 8
        radius: 4
        clip: true
        color: root.theme.progressTrack
        readonly property bool indeterminate: progressModel.fraction < 0
        Rectangle {
            visible: !track.indeterminate
            width: track.width * Math.max(0, Math.min(1, progressModel.fraction))
            height: parent.height
            radius: 4
            color: TolvaTheme.teal
            Behavior on width { NumberAnimation { duration: 200 } }
        }
        Rectangle {
            id: runner
            visible: track.indeterminate
            width: track.width * 0.3
            height: parent.height
            radius: 4
            color: TolvaTheme.teal
            NumberAnimation on x {
                running: track.indeterminate && root.visible
                from: -runner.width
                to: track.width
                duration: 1200
                loops: Animation.Infinite
            }
        }
    }
    TolvaText {
        objectName: "syncProgressDetail"
        visible: text !== ""
        width: parent.width
        textStyle: root.theme.bodyMedium
        color: root.theme.onSurface
        opacity: 0.7
        text: progressModel.detail
    }
    TolvaText {
        width: parent.width
        textStyle: root.theme.bodySmall
        color: root.theme.onSurface
        opacity: 0.6
        text: Messages.texts.syncProgressReassure
    }
}
