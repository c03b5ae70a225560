import QtQuick
import Tolva
import Tolva.Models

// The round button that plays the card's sound.
Rectangle {
    id: root
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: Messages.texts.listen
    Accessible.onPressAction: if (typeof root.action === "function") root.action()
    Keys.onSpacePressed: if (typeof root.action === "function") root.action()
    Keys.onReturnPressed: if (typeof root.action === "function") root.action()
    TolvaFocusRing { radius: width / 2 + 4 }
    objectName: "learnAudioButton"
    property var action: null
    implicitWidth: 44
    implicitHeight: 44
    radius: width / 2
    color: tap.pressed ? Qt.tint(TolvaTheme.current.surface, "#333AD4C0") : TolvaTheme.current.surface
    border.color: "#3AD4C0"
    border.width: 1.5
    TolvaIcon { anchors.centerIn: parent; asset: "qrc:/assets/icons/audio.svg"; size: 24; color: "#3AD4C0" }
    TapHandler {
        id: tap
        onTapped: if (typeof root.action === "function") root.action()
    }
}
