import QtQuick
import Tolva.Screens

// The round button that plays the card's sound; filled while the sound plays.
Rectangle {
    id: root
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: Messages.texts.listenCardSpoken
    Accessible.onPressAction: root.activated()
    Keys.onSpacePressed: root.activated()
    Keys.onReturnPressed: root.activated()
    TolvaFocusRing { radius: width / 2 + 4 }
    objectName: "learnAudioButton"
    signal activated()
    // The card's sound is playing.
    property bool playing: false
    implicitWidth: 44
    implicitHeight: 44
    radius: width / 2
    color: playing ? TolvaTheme.current.primary : tap.pressed ? Qt.tint(TolvaTheme.current.surface, TolvaTheme.current.selectedFill) : TolvaTheme.current.surface
    border.color: TolvaTheme.current.primary
    border.width: 1.5
    Behavior on color { ColorAnimation { duration: 150 } }
    TolvaIcon { anchors.centerIn: parent; asset: "qrc:/assets/icons/audio.svg"; size: 24; color: root.playing ? TolvaTheme.current.onPrimary : TolvaTheme.current.accentText }
    TapHandler {
        id: tap
        onTapped: root.activated()
    }
}
