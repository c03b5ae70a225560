pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The home tab ("/"): the bar with the learned language's flag, the title and help; the body is
// the next-step home when its prototype is on, else the classic coach home (coach, message with
// its counters and links, three figures).
Item {
    id: root
    objectName: "homeScreen"
    property var page: ({})
    property string pageKey
    property alias model: homeScreenModel

    readonly property var theme: TolvaTheme.current

    HomeScreenModel {
        id: homeScreenModel
        counterColor: root.theme.accentText
        linkColor: root.theme.accentText
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: Messages.texts.menuHome
        TolvaAppBarAction {
            objectName: "homeHelp"
            icon: "qrc:/assets/icons/help.svg"
            tooltip: Messages.texts.help
            onTriggered: homeScreenModel.openHelp()
        }
    }
    TolvaTappable {
        id: flagButton
        objectName: "targetLanguageButton"
        x: 8
        width: 48
        height: bar.height
        onActivated: {
            TolvaHaptics.select()
            // By address: naming the sheet here would load it, and the controls' style it
            // imports, with the home at every start.
            TolvaModal.showSheet(root, "qrc:/Tolva/Screens/features/languages_screens/LanguageSheet.qml", "",
                                 {kind: LanguageSheetModel.LearningCourse})
        }
        ringRadius: 12
        Accessible.name: TolvaMarkup.spokenList([Messages.texts.recapTargetLanguage, homeScreenModel.courseLabel])
        Rectangle {
            anchors.centerIn: parent
            width: 30
            height: 30
            radius: 15
            color: "transparent"
            border.width: 2
            border.color: root.theme.outlineVariant
            Image {
                anchors.centerIn: parent
                width: 26
                height: 26
                source: homeScreenModel.flagAsset
                sourceSize.width: 78
                sourceSize.height: 78
                fillMode: Image.PreserveAspectCrop
                smooth: true
                // Of a fixed size: read off the window's thread.
                asynchronous: true
            }
        }
    }
    TolvaSlot {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        fill: true
        sourceComponent: homeScreenModel.nextStepLayout ? nextStep : classic
    }
    Component { id: nextStep; NextStepHome {} }

    Component {
        id: classic
        TolvaAsyncView {
            shown: homeScreenModel.classicShown
            onRetry: homeScreenModel.retryClassic()
            dataComponent: Component {
                Flickable {
                    id: scroller
                    clip: true
                    contentHeight: list.implicitHeight + 48
                    TolvaMotionList {
                        id: list
                        objectName: "classicHome"
                        x: (scroller.width - width) / 2
                        y: 24
                        width: Math.min(scroller.width - 32, 640)
                        spacing: 20
                        Image {
                            objectName: "homeCoach"
                            anchors.horizontalCenter: parent.horizontalCenter
                            height: 120
                            width: 120
                            source: homeScreenModel.coachAvatar
                            // Decoded at the size shown on this screen's pixels.
                            sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
                            sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }
                        TolvaShadowBox {
                            width: list.width
                            height: message.implicitHeight + 40
                            color: root.theme.cardColor
                            radius: 16
                            shadowColor: root.theme.cardShadow
                            shadowBlur: 12
                            shadowOffsetY: 2
                            Text {
                                id: message
                                objectName: "coachMessage"
                                x: 20
                                y: 20
                                width: parent.width - 40
                                textFormat: Text.StyledText
                                wrapMode: Text.Wrap
                                font.family: "Mulish"
                                font.pixelSize: Math.round(16 * TolvaTheme.textScale)
                                lineHeight: 1.125
                                color: root.theme.onSurface
                                linkColor: homeScreenModel.linkColor
                                text: homeScreenModel.coachMessage
                                Accessible.role: Accessible.StaticText
                                Accessible.name: TolvaMarkup.spokenText(text)
                                onLinkActivated: function(link) {
                                    TolvaHaptics.select()
                                    homeScreenModel.openLink(link)
                                }
                                HoverHandler { cursorShape: message.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
                            }
                        }
                        Row {
                            id: tileRow
                            width: list.width
                            spacing: 10
                            readonly property real tileWidth: (width - 2 * spacing) / 3
                            Repeater {
                                model: [
                                    {name: "homeKnownTile", label: Messages.texts.progressionLearned, value: homeScreenModel.knownText},
                                    {name: "homeMatureTile", label: Messages.texts.progressionLongTerm, value: homeScreenModel.matureText},
                                    {name: "homeStreakTile", label: Messages.texts.progressionStreak, value: homeScreenModel.streakText}
                                ]
                                delegate: TolvaShadowBox {
                                    id: tile
                                    required property var modelData
                                    objectName: modelData.name
                                    width: tileRow.tileWidth
                                    height: tileColumn.implicitHeight + 28
                                    color: tileTap.pressed ? root.theme.surfaceContainerHighest : root.theme.cardColor
                                    radius: 16
                                    shadowColor: root.theme.cardShadow
                                    shadowBlur: 10
                                    shadowOffsetY: 2
                                    Column {
                                        id: tileColumn
                                        x: 12
                                        y: 14
                                        width: parent.width - 24
                                        spacing: 4
                                        TolvaText {
                                            width: parent.width
                                            horizontalAlignment: Text.AlignHCenter
                                            textStyle: root.theme.headlineSmall
                                            font.weight: 800
                                            color: root.theme.accentText
                                            wrapMode: Text.NoWrap
                                            fontSizeMode: Text.HorizontalFit
                                            minimumPixelSize: 12
                                            text: tile.modelData.value
                                        }
                                        TolvaText {
                                            width: parent.width
                                            horizontalAlignment: Text.AlignHCenter
                                            textStyle: root.theme.bodySmall
                                            color: root.theme.onSurfaceVariant
                                            text: tile.modelData.label
                                        }
                                    }
                                    TapHandler {
                                        id: tileTap
                                        onTapped: {
                                            TolvaHaptics.select()
                                            homeScreenModel.openProgress()
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
