pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The report of a finished session: the flag of the learned language, what is due tomorrow
// and what is known, the streak (not after a review), the unlocked bonus, the button to go on
// reviewing when more reviews wait, and the way home.
Item {
    id: root
    objectName: "sessionEndView"
    property string mode: "learnNewCards"
    property bool standalone: false
    readonly property SessionEndModel model: end
    readonly property bool dark: TolvaTheme.current.isDark
    readonly property color ink: TolvaTheme.current.accentInk
    // What the keyboard goes to once the report shows: going on reviewing when it is offered,
    // else going home. It says the report with its name: a screen reader says only what takes
    // the focus, and the report's texts are no controls.
    property Item mainAction: null
    readonly property string spokenReport: TolvaMarkup.spokenList([
        end.message, end.showsStreak ? end.streakText : "",
        end.hasBonus ? TolvaMarkup.stripHtml(Messages.texts.bonusWinned).trim() : "", end.hasBonus ? end.bonusTitle : "",
        end.showsContinue ? end.continueText : ""])

    SessionEndModel {
        id: end
        mode: root.mode
        standalone: root.standalone
    }

    TolvaAsyncView {
        anchors.centerIn: parent
        width: parent.width
        height: Math.min(parent.height, implicitHeight)
        shown: end.shown
        screen: "learn"
        onRetry: end.retry()
        dataComponent: Component {
            Flickable {
                id: scroller
                Component.onCompleted: root.mainAction = Qt.binding(() => end.showsContinue ? continueButton : homeButton)
                Component.onDestruction: root.mainAction = null
                implicitHeight: report.implicitHeight + 32
                contentHeight: implicitHeight
                interactive: contentHeight > height
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                TolvaMotionList {
                    id: report
                    x: 32
                    y: 16
                    width: Math.min(scroller.width - 64, 560)
                    anchors.horizontalCenter: parent.horizontalCenter

                    Item {
                        width: parent.width
                        height: end.flagAsset !== "" ? 72 : 0
                        visible: end.flagAsset !== ""
                        Image {
                            anchors.centerIn: parent
                            width: 72; height: 72
                            source: end.flagAsset
                            fillMode: Image.PreserveAspectCrop
                        }
                    }
                    Column {
                        width: parent.width
                        topPadding: 16
                        TolvaText {
                            objectName: "endMessage"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            textStyle: TolvaTheme.current.titleMedium
                            font.weight: Font.Bold
                            color: root.ink
                            text: end.message
                        }
                    }
                    Column {
                        objectName: "endStreak"
                        visible: end.showsStreak
                        width: parent.width
                        topPadding: 16
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 8
                            TolvaIcon { asset: "qrc:/assets/icons/flame.svg"; size: 24; color: TolvaTheme.yellow; decorative: true; anchors.verticalCenter: parent.verticalCenter }
                            TolvaText {
                                width: Math.min(implicitWidth, report.width - 32)
                                anchors.verticalCenter: parent.verticalCenter
                                color: root.ink
                                text: end.streakText
                            }
                        }
                    }
                    Column {
                        visible: end.hasBonus
                        width: parent.width
                        topPadding: 24
                        spacing: 12
                        TolvaText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            font.weight: Font.Bold
                            color: root.ink
                            text: TolvaMarkup.stripHtml(Messages.texts.bonusWinned).trim()
                        }
                        LearnBonusCard {
                            width: parent.width
                            title: end.bonusTitle
                            subtitle: end.bonusSubtitle
                            onActivated: end.openBonus()
                        }
                    }
                    Column {
                        visible: end.showsContinue
                        width: parent.width
                        topPadding: 24
                        spacing: 16
                        TolvaText {
                            objectName: "continueText"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            color: root.ink
                            text: end.continueText
                        }
                        TolvaButton {
                            id: continueButton
                            objectName: "continueReviewingButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 200
                            label: Messages.texts.btnContinueReviewingStr
                            description: root.spokenReport
                            variant: TolvaButtonVariant.Primary
                            expand: true
                            action: () => end.continueReviewing()
                        }
                    }
                    Column {
                        width: parent.width
                        topPadding: 24
                        TolvaButton {
                            id: homeButton
                            objectName: "homeButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 200
                            label: Messages.texts.menuHome
                            description: end.showsContinue ? "" : root.spokenReport
                            variant: TolvaButtonVariant.Primary
                            expand: true
                            action: () => end.goHome()
                        }
                    }
                }
            }
        }
    }
}
