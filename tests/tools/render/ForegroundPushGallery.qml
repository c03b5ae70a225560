import QtQuick
import Tolva

// A push message received in front of a page: with a link ("More info"), or without one
// (`withAction: false`, only "Close").
Item {
    id: root
    property bool darkMode: false
    property bool withAction: true
    Binding { target: TolvaTheme; property: "darkMode"; value: root.darkMode }

    Rectangle {
        anchors.fill: parent
        color: TolvaTheme.current.page
        Column {
            x: 24
            y: 72
            width: parent.width - 48
            spacing: 16
            Repeater {
                model: 4
                Rectangle {
                    width: parent.width
                    height: 96
                    radius: 16
                    color: TolvaTheme.current.surface
                }
            }
        }
    }

    ForegroundPushDialog {
        anchors.fill: parent
        showing: true
        title: root.withAction ? "New: the travel phrasebook" : "Your weekly words are here"
        body: root.withAction ? "Fifty phrases for your next trip, with audio. Take a look before you leave!" : ""
        hasAction: root.withAction
    }
}
