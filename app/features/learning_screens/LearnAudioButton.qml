import QtQuick
import Tolva.Screens

// The round button that plays the card's sound; filled while the sound plays.
TolvaTappable {
    id: root
    Accessible.name: Messages.texts.listenCardSpoken
    ringRadius: width / 2 + 4
    objectName: "learnAudioButton"
    // The card's sound is playing.
    property bool playing: false
    implicitWidth: 44
    implicitHeight: 44
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.playing ? TolvaTheme.current.primary : root.pressed ? Qt.tint(TolvaTheme.current.surface, TolvaTheme.current.selectedFill) : TolvaTheme.current.surface
        border.color: TolvaTheme.current.primary
        border.width: 1.5
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    TolvaIcon { anchors.centerIn: parent; asset: "qrc:/assets/icons/audio.svg"; size: 24; color: root.playing ? TolvaTheme.current.onPrimary : TolvaTheme.current.accentText }
}
