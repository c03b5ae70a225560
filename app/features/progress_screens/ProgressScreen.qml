pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The progress tab ("/progress"): the coach's words on the learner's pace, three figures, the
// more-information sheet and the tiles to the detailed views.
Item {
    id: root
    objectName: "progressScreen"
    property var page: ({})
    property string pageKey
    property alias model: progressModel

    readonly property TolvaThemeData theme: TolvaTheme.current
    // Said with the page's title as it comes (RoutePage): its figures are texts, which a
    // screen reader says only when asked.
    readonly property string arrivalWords: progressModel.knownText === "" ? ""
        : TolvaMarkup.spokenList([Messages.texts.homeCardsLearned, progressModel.knownText]) + ". "
          + TolvaMarkup.spokenList([Messages.texts.progressionLongTerm.trim(), progressModel.matureText]) + ". "
          + TolvaMarkup.spokenList([Messages.texts.progressionStreak.trim(), progressModel.streakSpoken]) + "."
    // Each figure as a screen reader says it: what it counts, then the figure.
    readonly property string knownSpoken: TolvaMarkup.spokenList([Messages.texts.homeCardsLearned, progressModel.knownText])
    readonly property string matureSpoken: TolvaMarkup.spokenList([Messages.texts.progressionLongTerm.trim(), progressModel.matureText])
    readonly property string streakSpoken: TolvaMarkup.spokenList([Messages.texts.progressionStreak.trim(), progressModel.streakSpoken])
    readonly property real contentWidth: Math.min(width, 720)

    ProgressScreenModel {
        id: progressModel
        onLeaderboardTroubleRequested: function(title, message, closeLabel) {
            TolvaModal.showDialog(root, {title: title, content: message, confirmLabel: closeLabel})
        }
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar { id: bar; title: Messages.texts.menuProgress }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        shown: progressModel.shown
        onRetry: progressModel.retry()
        dataComponent: Component {
            Flickable {
                id: scroller
                objectName: "progressList"
                clip: true
                contentHeight: list.implicitHeight + 40
                TolvaMotionList {
                    id: list
                    x: (scroller.width - root.contentWidth) / 2 + 16
                    y: 16
                    width: root.contentWidth - 32
                    spacing: 12

                    Row {
                        objectName: "progressCoachBanner"
                        width: list.width
                        spacing: 12
                        Image {
                            id: coachPicture
                            width: 52
                            height: 52
                            source: progressModel.coachAvatar
                            sourceSize.width: 156
                            sourceSize.height: 156
                            fillMode: Image.PreserveAspectFit
                        }
                        TolvaShadowBox {
                            width: parent.width - coachPicture.width - parent.spacing
                            height: coachText.implicitHeight + 28
                            color: root.theme.cardColor
                            radius: 16
                            topLeftRadius: 4
                            shadowColor: root.theme.cardShadow
                            shadowBlur: 10
                            shadowOffsetY: 2
                            TolvaText {
                                id: coachText
                                objectName: "progressCoachText"
                                x: 14
                                y: 14
                                width: parent.width - 28
                                textStyle: root.theme.bodyMedium
                                color: root.theme.onSurface
                                textFormat: Text.StyledText
                                text: progressModel.coachText
                            }
                        }
                    }
                    Row {
                        width: list.width
                        spacing: 10
                        readonly property real cardWidth: (width - 2 * spacing) / 3
                        ProgressStatCard {
                            objectName: "knownCard"
                            width: parent.cardWidth
                            icon: "qrc:/assets/icons/check_circle.svg"
                            value: progressModel.knownText
                            caption: Messages.texts.progressionLearned
                            spokenName: root.knownSpoken
                        }
                        ProgressStatCard {
                            objectName: "matureCard"
                            width: parent.cardWidth
                            icon: "qrc:/assets/icons/lightbulb.svg"
                            accent: TolvaTheme.current.chartSecondary
                            value: progressModel.matureText
                            caption: Messages.texts.progressionLongTerm
                            spokenName: root.matureSpoken
                        }
                        ProgressStatCard {
                            objectName: "streakCard"
                            width: parent.cardWidth
                            icon: "qrc:/assets/icons/flame.svg"
                            accent: TolvaTheme.amber
                            value: progressModel.streakText
                            caption: Messages.texts.progressionStreak
                            spokenName: root.streakSpoken
                        }
                    }
                    Item {
                        width: list.width
                        height: moreButton.height
                        TolvaButton {
                            id: moreButton
                            objectName: "moreInfoButton"
                            anchors.right: parent.right
                            variant: TolvaButtonVariant.Text
                            icon: "qrc:/assets/icons/info.svg"
                            label: Messages.texts.moreInfo
                            action: function() { TolvaModal.showSheet(root, "qrc:/Tolva/Screens/features/progress_screens/ProgressMoreInfoSheet.qml", "", {model: progressModel}) }
                        }
                    }
                    ProgressMenuTile {
                        objectName: "bonusTile"
                        width: list.width
                        image: "assets/icons/progress/ic_bonus.png"
                        title: Messages.texts.bonusCat
                        subtitle: Messages.texts.bonusCatDesc
                        onActivated: progressModel.openTile("bonus")
                    }
                    ProgressMenuTile {
                        objectName: "categoriesTile"
                        width: list.width
                        image: "assets/icons/progress/ic_category_progress.png"
                        title: Messages.texts.byCategory
                        subtitle: Messages.texts.byCategoryDesc
                        onActivated: progressModel.openTile("categories")
                    }
                    ProgressMenuTile {
                        objectName: "levelsTile"
                        width: list.width
                        image: "assets/icons/progress/ic_level_progress.png"
                        title: Messages.texts.byLevel
                        subtitle: Messages.texts.byLevelDesc
                        onActivated: progressModel.openTile("levels")
                    }
                    ProgressMenuTile {
                        objectName: "graphTile"
                        width: list.width
                        image: "assets/icons/progress/ic_graphic_progress.png"
                        title: Messages.texts.statMenuGraphProgressTitle
                        subtitle: Messages.texts.statMenuGraphProgressSubtitle
                        onActivated: progressModel.openTile("graph")
                    }
                    ProgressMenuTile {
                        objectName: "saveProgressTile"
                        visible: progressModel.showSaveProgress
                        width: list.width
                        image: "assets/icons/progress/ic_save_progress.png"
                        title: Messages.texts.saveProgressTitle
                        subtitle: Messages.texts.saveProgressDesc
                        onActivated: progressModel.openTile("saveProgress")
                    }
                    ProgressMenuTile {
                        objectName: "leaderboardTile"
                        visible: progressModel.showLeaderboard
                        width: list.width
                        glyph: "qrc:/assets/icons/leaderboard.svg"
                        title: Messages.texts.leaderboard
                        onActivated: progressModel.openTile("leaderboard")
                    }
                }
            }
        }
    }
}
