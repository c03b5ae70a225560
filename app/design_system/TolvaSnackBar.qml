import QtQuick
import Tolva.Core

// A short notice at the bottom of its parent: `show(text, ms)` shows it for that long (4 s by
// default); a new notice replaces the one on screen. A screen reader says it as it comes,
// wherever the keyboard is.
Item {
    id: root
    property string text
    readonly property bool showing: opacity > 0
    readonly property TolvaThemeData theme: TolvaTheme.current

    function show(message, ms) {
        root.text = message
        hideTimer.interval = ms || 4000
        hideTimer.restart()
        root.state = "shown"
        spoken.say(message)
    }

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.margins: 16
    height: label.implicitHeight + 28
    opacity: 0
    visible: opacity > 0
    z: 100

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.theme.snackBarBackground
    }
    TolvaText {
        id: label
        objectName: "snackText"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 32
        textStyle: root.theme.bodyMedium
        color: root.theme.snackBarForeground
        text: root.text
    }
    TolvaScreenReaderNotice { id: spoken; objectName: "snackNotice" }
    Timer { id: hideTimer; onTriggered: root.state = "" }

    states: State { name: "shown"; PropertyChanges { target: root; opacity: 1 } }
    transitions: Transition { NumberAnimation { property: "opacity"; duration: 180 } }
}
