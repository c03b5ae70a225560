import QtQuick
import Tolva.Screens

// The card's example on the back of a writing card, with its translation and a play button.
Rectangle {
    id: root
    objectName: "writingExampleBox"
    property string text
    property string transcript
    property string translationTranscript
    property string translation
    property bool hasTranslation: false
    signal playRequested()

    width: parent ? parent.width : implicitWidth
    implicitHeight: row.implicitHeight + 24
    radius: 12
    color: "transparent"
    border.color: TolvaTheme.current.primary
    border.width: 1.5

    Row {
        id: row
        x: 12
        y: 12
        width: root.width - 24
        spacing: 12
        TolvaIconButton {
            id: play
            objectName: "examplePlayButton"
            width: 28; height: 28
            icon: "qrc:/assets/icons/audio.svg"
            iconSize: 24
            iconColor: TolvaTheme.current.accentInk
            pressedFill: TolvaTheme.current.selectedFill
            label: Messages.texts.listen
            onActivated: root.playRequested()
        }
        Column {
            width: row.width - play.width - row.spacing
            TolvaCardText {
                width: parent.width
                html: root.text
                font.family: TolvaTheme.current.bodyLarge.family
                font.pixelSize: TolvaTheme.current.bodyLarge.size
                font.weight: Font.Bold
                color: TolvaTheme.current.onSurface
            }
            CardTranscript {
                text: root.transcript
                textStyle: TolvaTheme.current.bodySmall
                color: TolvaTheme.current.onSurfaceVariant
                topPadding: 2
                textAlign: Text.AlignLeft
            }
            Item { width: 1; height: root.hasTranslation ? 2 : 0 }
            TolvaCardText {
                visible: root.hasTranslation
                width: parent.width
                html: root.translation
                font.family: TolvaTheme.current.bodyMedium.family
                font.pixelSize: TolvaTheme.current.bodyMedium.size
                color: TolvaTheme.current.accentText
            }
            CardTranscript {
                visible: root.hasTranslation && shown
                text: root.translationTranscript
                textStyle: TolvaTheme.current.bodySmall
                color: TolvaTheme.current.onSurfaceVariant
                topPadding: 2
                textAlign: Text.AlignLeft
            }
        }
    }
}
