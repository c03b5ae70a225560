import QtQuick
import Tolva.Screens

// Covers the screen while a course or interface switch runs: a centred card with the loading
// text, a progress bar (moving without a known fraction) and the percentage when known.
// While shown it holds the keyboard (Tab would reach the screen below) and screen readers
// read it as a progress bar; the focus goes back where it was when it hides.
FocusScope {
    id: root
    property alias model: overlayModel
    readonly property TolvaThemeData theme: TolvaTheme.current
    visible: overlayModel.loading
    anchors.fill: parent
    z: 100

    property Item focusBefore: null
    onVisibleChanged: {
        if (visible) {
            focusBefore = Window.activeFocusItem
            forceActiveFocus()
        } else {
            if (focusBefore && focusBefore.visible)
                focusBefore.forceActiveFocus()
            focusBefore = null
        }
    }
    Keys.onPressed: (event) => { event.accepted = true }
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Messages.texts.loading
    Accessible.description: overlayModel.percentText

    LanguageSwitchOverlayModel { id: overlayModel }

    // Swallows the presses meant for the screen below.
    MouseArea { anchors.fill: parent; hoverEnabled: true }
    Rectangle { anchors.fill: parent; color: root.theme.scrim }

    Rectangle {
        objectName: "languageSwitchOverlayCard"
        anchors.centerIn: parent
        width: 260
        height: column.implicitHeight + 48
        radius: 16
        color: root.theme.dialogBackground

        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 16

            TolvaText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.titleMedium
                font.pixelSize: 16
                font.weight: Font.Bold
                color: root.theme.onSurface
                text: Messages.texts.loading
            }
            Rectangle {
                id: track
                objectName: "languageSwitchProgressBar"
                width: parent.width
                height: 8
                radius: 4
                color: root.theme.progressTrack
                clip: true
                readonly property bool known: overlayModel.fraction >= 0
                Rectangle {
                    visible: track.known
                    height: parent.height
                    radius: 4
                    width: Math.max(parent.height, parent.width * Math.min(1, overlayModel.fraction))
                    color: TolvaTheme.darkTeal
                }
                Rectangle {
                    id: runner
                    visible: !track.known
                    height: parent.height
                    radius: 4
                    width: parent.width * 0.35
                    color: TolvaTheme.darkTeal
                    x: -width
                    NumberAnimation on x {
                        running: root.visible && !track.known
                        loops: Animation.Infinite
                        from: -runner.width
                        to: track.width
                        duration: 1100
                        easing.type: Easing.InOutQuad
                    }
                }
            }
            TolvaText {
                objectName: "languageSwitchPercent"
                visible: text !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.labelLarge
                color: root.theme.onSurfaceVariant
                text: overlayModel.percentText
            }
        }
    }
}
