import QtQuick
import Tolva

// A card in the deck, front or (with `turned`) back, with the shell's pill, corner actions,
// sound button and verdicts:
//   tolva_render tests/tools/render/LearnFlashcardGallery.qml out.png --size 390x844 [--dark]
Rectangle {
    id: page
    property bool darkMode: false
    property bool turned: false
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.page

    LearnDeck {
        id: deck
        x: 16
        y: 36
        width: parent.width - 32
        height: parent.height - 36 - actions.height
        cardId: 5
        flipped: page.turned
        remaining: 12
        front: Component {
            LearnCard {
                categoryName: "Food & drinks"
                LearnCardTitle {
                    html: "the strawberry"
                    textStyle: TolvaTheme.current.headlineMedium
                }
                Item { width: 1; height: 16 }
                LearnCardTitle {
                    html: "I picked <b>strawberries</b> this morning."
                    textStyle: TolvaTheme.current.bodyMedium
                }
            }
        }
        back: Component {
            LearnCard {
                categoryName: "Food & drinks"
                cornerActions: Component { LearnCornerActions {} }
                LearnCardTitle {
                    html: "la fraise"
                    textStyle: TolvaTheme.current.headlineMedium
                    color: TolvaTheme.current.isDark ? "#F5F8FF" : "#13005A"
                    font.weight: Font.Bold
                }
                Item { width: 1; height: 8 }
                LearnCardTitle {
                    html: "the strawberry"
                    textStyle: TolvaTheme.current.titleMedium
                    color: TolvaTheme.current.isDark ? "#9B9FC1" : "#6E768A"
                }
                Item { width: 1; height: 16 }
                LearnCardTitle {
                    html: "J'ai cueilli des <b>fraises</b> ce matin."
                    textStyle: TolvaTheme.current.bodyMedium
                }
                Item { width: 1; height: 8 }
                LearnCardTitle {
                    html: "I picked <b>strawberries</b> this morning."
                    textStyle: TolvaTheme.current.bodyMedium
                    color: TolvaTheme.current.isDark ? "#9B9FC1" : "#6E768A"
                }
                Item { width: 1; height: 16 }
                Item {
                    width: parent.width
                    height: 44
                    LearnAudioButton { anchors.horizontalCenter: parent.horizontalCenter }
                }
            }
        }
    }
    Item {
        id: actions
        anchors.bottom: parent.bottom
        width: parent.width
        height: (page.turned ? verdicts.implicitHeight : flipButton.implicitHeight) + 32
        TolvaButton {
            id: flipButton
            visible: !page.turned
            x: 16; y: 16
            width: parent.width - 32
            label: Messages.texts.flipCard
            variant: TolvaButtonVariant.Warning
            expand: true
        }
        VerdictActions {
            id: verdicts
            visible: page.turned
            x: 16; y: 16
            width: parent.width - 32
            suggestion: true
        }
    }
}
