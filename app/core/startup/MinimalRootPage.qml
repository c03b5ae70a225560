import QtQuick
import Tolva
import Tolva.Models

// What the boot mounts until the application shell exists: the current course and a note that
// the shell is not available yet.
Rectangle {
    color: TolvaTheme.current.page

    Column {
        anchors.centerIn: parent
        spacing: 16
        width: parent.width - 64

        TolvaLogo {
            size: 30
            anchors.horizontalCenter: parent.horizontalCenter
        }
        CurrentLanguagesLabel {
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: 16
            color: TolvaTheme.current.onSurface
        }
        Text {
            width: parent.width
            text: "The application shell is not available yet."
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: TolvaTheme.current.onSurface
            opacity: 0.6
        }
    }
}
