import QtQuick
import Tolva.Core

// A short notice near the bottom of the window, above the tab bar: `show(text, ms)` shows it for
// that long; a new notice replaces the one on screen. A screen reader says it as it comes,
// wherever the keyboard is.
Rectangle {
    id: notice
    property alias text: noticeText.text

    function show(message, ms) {
        notice.opacity = 0
        noticeText.text = message
        notice.opacity = 1
        hideTimer.interval = ms
        hideTimer.restart()
        spoken.say(message)
    }

    z: 200
    visible: opacity > 0
    opacity: 0
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 80
    width: Math.min(parent.width - 32, 560)
    height: noticeText.implicitHeight + 28
    radius: 8
    color: TolvaTheme.current.snackBarBackground
    Behavior on opacity { NumberAnimation { duration: 150 } }
    Text {
        id: noticeText
        anchors.fill: parent
        anchors.margins: 14
        color: TolvaTheme.current.snackBarForeground
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    TolvaScreenReaderNotice { id: spoken; objectName: "noticeSpoken" }
    Timer { id: hideTimer; onTriggered: notice.opacity = 0 }
}
