pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The listen-and-repeat step's card: the front has no text, only the buttons to hear the
// teacher and to record oneself; the back shows the texts with smaller buttons to compare.
// The teacher's sound plays on arrival and each time the card turns to its back.
Item {
    id: root
    objectName: "listenRepeatBody"
    property string categoryName
    property bool reversed: false
    // Without the session: the card comes from model.showPreview (render tool, tests).
    property bool standalone: false
    // The session's title with the cards left: said with a new card's first button, since the
    // front shows no text that would tell a new card came.
    property string sessionTitle
    readonly property ListenRepeatModel model: body
    // What a new card focuses: the teacher's sound (the front shows no text).
    readonly property Item mainAction: {
        const front = deck.face as LearnCard
        return !body.flipped && front && front.objectName === "listenFront" ? front.mainAction : null
    }

    ListenRepeatModel {
        id: body
        standalone: root.standalone
        reversed: root.reversed
    }

    LearnDeck {
        id: deck
        body: root.model
        x: 16
        y: 12
        width: parent.width - 32
        height: parent.height - 12 - actions.height
        arriveAction: () => body.playCard()
        front: Component {
            LearnCard {
                objectName: "listenFront"
                categoryName: root.categoryName
                scrollable: false
                mainAction: teacherButton
                Item { width: 1; height: 24 }
                Row {
                    width: parent.width
                    Item {
                        width: parent.width / 2
                        height: childrenRect.height
                        ListenRoundAction {
                            id: teacherButton
                            objectName: "listenTeacherButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            icon: "qrc:/assets/icons/audio.svg"
                            label: Messages.texts.listen
                            Accessible.description: root.sessionTitle
                            active: body.teacherPlaying
                            onActivated: body.playCard()
                        }
                    }
                    Item {
                        width: parent.width / 2
                        height: childrenRect.height
                        ListenRoundAction {
                            objectName: "recordButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            icon: body.recording ? "qrc:/assets/icons/stop.svg"
                                : body.hasTake ? "qrc:/assets/icons/play.svg" : "qrc:/assets/icons/mic.svg"
                            label: body.recording ? Messages.texts.stopRecording
                                 : body.hasTake ? Messages.texts.listenYourRecord : Messages.texts.repeatAndRecord
                            active: body.recording || (body.hasTake && body.takePlaying)
                            onActivated: body.hasTake ? body.playTake() : body.toggleRecording()
                        }
                    }
                }
                Item { width: 1; height: body.hasTake ? 32 : 0 }
                Item {
                    visible: body.hasTake
                    width: parent.width
                    height: again.implicitHeight
                    ListenRecordAgainButton {
                        id: again
                        anchors.horizontalCenter: parent.horizontalCenter
                        onActivated: body.toggleRecording()
                    }
                }
            }
        }
        back: Component {
            LearnCard {
                objectName: "listenBack"
                categoryName: root.categoryName
                cornerActions: Component {
                    LearnCornerActions {
                        onViewRequested: body.openCard(false)
                        onEditRequested: body.openCard(true)
                    }
                }
                // The answer takes the keyboard from the flip button that went away: a screen
                // reader says it, with its meaning under it (the front showed no text, only
                // sounds); Tab goes on to the actions below.
                LearnCardTitle {
                    id: answerText
                    objectName: "listenAnswer"
                    html: body.back
                    color: TolvaTheme.current.onSurface
                    font.weight: Font.Bold
                    Accessible.name: {
                        const answer = TolvaMarkup.spokenText(body.back)
                        const meaning = TolvaMarkup.spokenText(body.front)
                        return meaning === "" ? answer : answer + (/[.?!…]$/.test(answer) ? " " : ". ") + meaning
                    }
                    // Read by the screen reader checks: the meaning comes with the shown answer.
                    readonly property bool spokenOtherwise: true
                    Keys.onPressed: event => event.accepted = TolvaKeyboard.passTab(againButton, event.key)
                    Component.onCompleted: if (root.visible) answerText.forceActiveFocus(TolvaKeyboard.focusReason)
                }
                CardTranscript {
                    visible: !body.reversed && shown
                    text: body.transOriginal
                    color: TolvaTheme.current.onSurfaceVariant
                    topPadding: 8
                }
                Item { width: 1; height: 8 }
                LearnCardTitle {
                    html: body.front
                    textStyle: TolvaTheme.current.titleMedium
                    color: TolvaTheme.current.onSurfaceVariant
                    font.weight: Font.DemiBold
                }
                CardTranscript {
                    visible: body.reversed && shown
                    text: body.transOriginal
                    color: TolvaTheme.current.onSurfaceVariant
                    topPadding: 2
                }
                Item { width: 1; height: 32 }
                Row {
                    width: parent.width
                    Item {
                        width: parent.width / 2
                        height: childrenRect.height
                        ListenRoundAction {
                            anchors.horizontalCenter: parent.horizontalCenter
                            compact: true
                            icon: "qrc:/assets/icons/audio.svg"
                            label: Messages.texts.listenTeacher
                            spokenLabel: Messages.texts.listenTeacherSpoken
                            active: body.teacherPlaying
                            onActivated: body.playCard()
                        }
                    }
                    Item {
                        width: parent.width / 2
                        height: childrenRect.height
                        ListenRoundAction {
                            objectName: "listenYouButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            compact: true
                            icon: "qrc:/assets/icons/play.svg"
                            label: Messages.texts.listenYou
                            spokenLabel: Messages.texts.listenYouSpoken
                            tappable: body.hasRecording
                            onActivated: body.playTake()
                        }
                    }
                }
            }
        }
    }

    Item {
        id: actions
        anchors.bottom: parent.bottom
        width: parent.width
        height: (body.flipped ? backActions.implicitHeight : flipButton.implicitHeight) + 32
        TolvaButton {
            id: flipButton
            objectName: "flipCardButton"
            visible: !body.flipped
            x: 16; y: 16
            width: parent.width - 32
            label: Messages.texts.flipCard
            variant: TolvaButtonVariant.Brand
            expand: true
            action: () => body.turnCard()
        }
        LearnWrap {
            id: backActions
            visible: body.flipped
            x: 16; y: 16
            width: parent.width - 32
            spacing: 12
            alignment: Qt.AlignRight
            alignBottom: false
            TolvaButton {
                id: againButton
                objectName: "againButton"
                label: Messages.texts.btnAgain
                variant: TolvaButtonVariant.Text
                action: () => body.again()
            }
            TolvaButton {
                objectName: "nextButton"
                // As wide as its label.
                width: implicitWidth
                label: Messages.texts.next
                variant: TolvaButtonVariant.Brand
                action: () => body.next()
            }
        }
    }
}
