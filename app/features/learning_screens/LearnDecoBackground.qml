import QtQuick
import Tolva.Screens

// The drawings behind the cards of a session; they take no touches.
Item {
    id: root
    readonly property bool dark: TolvaTheme.current.isDark
    clip: true
    enabled: false

    TolvaIcon {
        x: -56
        y: 96
        size: 190
        rotation: -0.313 * 180 / Math.PI
        asset: "qrc:/assets/illustrations/learn_deco_brain.svg"
        color: root.dark ? TolvaTheme.current.decoration : "transparent"
    }
    TolvaIcon {
        anchors.right: parent.right
        anchors.rightMargin: -34
        y: 290
        size: 120
        asset: "qrc:/assets/illustrations/learn_deco_flashcards.svg"
        color: root.dark ? TolvaTheme.current.decoration : "transparent"
    }
    Rectangle { x: 116; y: 220; width: 8; height: 8; radius: 4; color: TolvaTheme.current.decoration }
    Rectangle {
        anchors.right: parent.right; anchors.rightMargin: 18
        anchors.bottom: parent.bottom; anchors.bottomMargin: 70
        width: 8; height: 8; radius: 4
        color: TolvaTheme.current.decoration
    }
}
