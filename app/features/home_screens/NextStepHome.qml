pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The next-step home: greeting, next-step card, progress strip, shortcuts and the conversation
// practice banner; a wide screen adds the week chart and the themes in a second column.
Item {
    id: root
    objectName: "nextStepHome"
    property alias model: homeModel
    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool wide: homeModel.isWide(width, height)

    NextStepHomeModel {
        id: homeModel
        wide: root.wide
        tutorialHost: root
    }

    component Greeting: Row {
        spacing: 12
        Rectangle {
            width: 44
            height: 44
            radius: 22
            color: Qt.alpha(TolvaTheme.yellow, 0.5)
            Image {
                anchors.centerIn: parent
                width: 40
                height: 40
                source: homeModel.coachAvatar
                sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
                sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
                fillMode: Image.PreserveAspectCrop
                layer.enabled: false
                // Of a fixed size: read off the window's thread.
                asynchronous: true
            }
        }
        Column {
            width: parent.width - 56
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            TolvaText {
                objectName: "greetingTitle"
                width: parent.width
                textStyle: root.theme.titleLarge
                font.weight: 800
                color: root.theme.onSurface
                text: homeModel.greetingTitle
            }
            TolvaText {
                objectName: "greetingSubtitle"
                width: parent.width
                textStyle: root.theme.bodyMedium
                color: root.theme.onSurfaceVariant
                text: homeModel.greetingSubtitle
            }
        }
    }

    component Shortcuts: Column {
        spacing: 10
        TolvaText {
            width: parent.width
            textStyle: root.theme.titleSmall
            font.weight: 800
            color: root.theme.onSurface
            text: Messages.texts.homeOtherActivities
        }
        Flow {
            id: tiles
            width: parent.width
            spacing: 10
            // Fewer columns as the text grows: a title is never broken inside a word.
            readonly property real scale: Math.max(1, TolvaTheme.textScale)
            readonly property int columns: width >= 520 * scale ? 4 : width >= 260 * scale ? 2 : 1
            Repeater {
                model: homeModel.shortcuts
                delegate: TolvaTappable {
                    id: shortcut
                    required property int index
                    required property string rowId
                    required property string title
                    required property string subtitle
                    objectName: "shortcut_" + rowId
                    width: (tiles.width - (tiles.columns - 1) * tiles.spacing) / tiles.columns
                    height: Math.max(64, shortcutTitle.implicitHeight + 24)
                    onActivated: {
                        TolvaHaptics.select()
                        homeModel.openShortcut(shortcut.index)
                    }
                    ringRadius: 12
                    Accessible.name: title
                    TolvaShadowBox {
                        anchors.fill: parent
                        color: shortcut.pressed ? root.theme.surfaceContainerHighest : root.theme.cardColor
                        radius: 16
                        shadowColor: root.theme.cardShadow
                        shadowBlur: 8
                        shadowOffsetY: 1
                    }
                    Rectangle {
                        id: iconBox
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        height: 36
                        radius: 10
                        color: TolvaTheme.current.selectedFill
                        TolvaIcon { anchors.centerIn: parent; asset: shortcut.subtitle; size: 20; color: root.theme.accentText }
                    }
                    TolvaText {
                        id: shortcutTitle
                        anchors.left: iconBox.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        textStyle: root.theme.labelLarge
                        font.weight: 700
                        color: root.theme.onSurface
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        text: shortcut.title
                    }
                }
            }
        }
    }

    component ChatBanner: TolvaChatBanner {
        objectName: "tolvachatBanner"
        subtitle: Messages.texts.exploreBannerTolvachatTitle + " · " + Messages.texts.exploreBannerTolvachatDesc
        onTapped: homeModel.openConversationPractice()
    }

    TolvaAsyncView {
        id: body
        anchors.fill: parent
        shown: homeModel.shown
        onRetry: homeModel.retry()
        dataComponent: root.wide ? wideLayout : narrowLayout
    }

    Component {
        id: narrowLayout
        Flickable {
            id: scroller
            clip: true
            contentHeight: Math.max(height, column.implicitHeight + 32)
            Component.onCompleted: homeModel.tutorialTarget = card
            Column {
                id: column
                x: 16
                y: 16
                width: scroller.width - 32
                spacing: 16
                Greeting { width: parent.width }
                NextStepCard {
                    id: card
                    objectName: "nextStepCard"
                    width: parent.width
                    card: homeModel.card
                    onActed: function(action) { homeModel.act(action) }
                }
                HomeProgressStrip {
                    objectName: "progressStrip"
                    width: parent.width
                    model: homeModel
                    onTapped: homeModel.openProgress()
                }
                Item {
                    width: 1
                    height: Math.max(0, scroller.height - 32 - column.spacing * 5 - column.fixedHeight)
                }
                Shortcuts { width: parent.width }
                ChatBanner {}
                readonly property real fixedHeight: children[0].height + card.height + children[2].height + children[4].height + children[5].height
            }
        }
    }

    Component {
        id: wideLayout
        Flickable {
            id: scroller
            clip: true
            contentHeight: Math.max(left.implicitHeight, right.implicitHeight) + 48
            Component.onCompleted: homeModel.tutorialTarget = card
            readonly property real columnsWidth: Math.min(width - 48, 1120)
            readonly property real gap: 24
            Column {
                id: left
                x: (scroller.width - scroller.columnsWidth) / 2
                y: 24
                width: (scroller.columnsWidth - scroller.gap) * 0.56
                spacing: 16
                Greeting { width: parent.width }
                NextStepCard {
                    id: card
                    objectName: "nextStepCard"
                    width: parent.width
                    wide: true
                    card: homeModel.card
                    onActed: function(action) { homeModel.act(action) }
                }
                Shortcuts { width: parent.width }
                ChatBanner {}
            }
            Column {
                id: right
                x: left.x + left.width + scroller.gap
                y: 24
                width: scroller.columnsWidth - left.width - scroller.gap
                spacing: 16
                HomeProgressStrip {
                    objectName: "progressStrip"
                    width: parent.width
                    model: homeModel
                    onTapped: homeModel.openProgress()
                }
                HomeReviewChart {
                    objectName: "reviewChart"
                    visible: homeModel.showChart
                    width: parent.width
                    model: homeModel
                }
                HomeThemesCard {
                    objectName: "themesCard"
                    visible: homeModel.showThemes
                    width: parent.width
                    model: homeModel
                    onSeeAll: homeModel.openThemes()
                }
            }
        }
    }
}
