pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The card page ("/explore/card/<id>", "/card/<id>"), or the lesson screen for a lesson page.
// An unknown card shows the category title and "no result".
Item {
    id: root
    objectName: "cardDetailScreen"
    property var page: ({})
    property string pageKey
    property alias model: detail

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property var args: page && page.args ? page.args : ({})
    readonly property real columnWidth: Math.min(width - 32, 720)
    readonly property var card: detail.card
    // A lesson's page takes the keyboard when it shows (its keys scroll it).
    property Item mainAction: null

    CardDetailScreenModel {
        id: detail
        location: root.page && root.page.location ? root.page.location : ""
        cardId: root.args.cardId !== undefined ? root.args.cardId : -1
        onConfirmExcludeRequested: function(title, yes, no) {
            const answering = TolvaModal.showDialog(root, {title: title, confirmLabel: yes, cancelLabel: no, isDestructive: true})
            if (answering)
                answering.then(function(answer) { detail.answerExclude(answer === true) })
        }
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    TolvaAppBar {
        id: bar
        objectName: "cardDetailBar"
        title: detail.notFound ? Messages.texts.categoryTitle
                               : (detail.isLesson ? detail.lessonTitle : (root.card.title || ""))
        TolvaAppBarAction {
            objectName: "cardDetailClose"
            icon: "qrc:/assets/icons/close.svg"
            tooltip: Messages.texts.close
            onTriggered: detail.close()
            // The page has no back arrow: Escape and the mouse's back button close it.
            readonly property bool backControl: true
            function activate() { detail.close() }
        }
    }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        shown: detail.shown
        onRetry: detail.retry()
        dataComponent: Component {
            Item {
                TolvaEmptyText {
                    objectName: "cardNotFound"
                    visible: detail.notFound
                }
                TolvaSlot {
                    anchors.fill: parent
                    fill: true
                    sourceComponent: detail.notFound ? null : detail.isLesson ? lessonBody : cardBody
                }
            }
        }
    }

    Component {
        id: cardBody
        Flickable {
            id: flick
            objectName: "cardDetailList"
            clip: true
            contentWidth: width
            contentHeight: column.height + 40
            Column {
                id: column
                x: (flick.width - root.columnWidth) / 2
                y: 20
                width: root.columnWidth
                spacing: 14

                TolvaText {
                    objectName: "cardTranslation"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textStyle: root.theme.titleMedium
                    color: root.theme.accentText
                    text: root.card.translation || ""
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    TolvaCardText {
                        objectName: "cardOriginal"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, column.width - 56)
                        font.family: root.theme.headlineSmall.family
                        font.pixelSize: Math.round(root.theme.headlineSmall.size * TolvaTheme.textScale)
                        font.weight: Font.Bold
                        color: root.theme.onSurface
                        html: root.card.original || ""
                        indicationAction: function() { detail.openIndication() }
                    }
                    TolvaTappable {
                        id: audioButton
                        objectName: "cardAudio"
                        visible: !!root.card.hasAudio
                        width: 44
                        height: 44
                        anchors.verticalCenter: parent.verticalCenter
                        ringRadius: 24
                        Accessible.name: Messages.texts.listen
                        onActivated: {
                            TolvaHaptics.select()
                            detail.play()
                        }
                        Rectangle { anchors.fill: parent; radius: 22; color: Qt.alpha(root.theme.primary, audioButton.pressed ? 0.22 : 0.12) }
                        TolvaIcon { anchors.centerIn: parent; asset: "qrc:/assets/icons/audio.svg"; size: 24; color: root.theme.accentText }
                    }
                }
                CardTranscript {
                    width: parent.width
                    text: root.card.transcript || ""
                    color: root.theme.onSurfaceVariant
                }
                TolvaText {
                    visible: text !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textStyle: root.theme.bodyMedium
                    color: root.theme.onSurfaceVariant
                    text: root.card.phonetics || ""
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 16
                    TolvaTappable {
                        id: editButton
                        objectName: "cardEdit"
                        width: 44
                        height: 44
                        ringRadius: 24
                        Accessible.name: Messages.texts.edit
                        onActivated: detail.edit()
                        Rectangle { anchors.fill: parent; radius: 22; color: root.theme.onSurface; opacity: editButton.pressed ? 0.1 : 0 }
                        TolvaIcon { anchors.centerIn: parent; asset: "qrc:/assets/icons/edit.svg"; size: 22; color: root.theme.accentText }
                    }
                    TolvaTappable {
                        id: favouriteButton
                        objectName: "cardFavourite"
                        readonly property color gold: root.theme.warmText
                        width: 44
                        height: 44
                        ringRadius: 24
                        Accessible.role: Accessible.CheckBox
                        Accessible.name: Messages.texts.cardFavouriteAction
                        Accessible.checked: detail.favourite
                        Accessible.onToggleAction: favouriteButton.activated()
                        onActivated: {
                            TolvaHaptics.select()
                            detail.toggleFavourite()
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 22
                            color: favouriteButton.pressed ? Qt.alpha(root.theme.onSurface, 0.08) : "transparent"
                            border.width: 1
                            border.color: detail.favourite ? favouriteButton.gold : root.theme.outline
                        }
                        TolvaIcon {
                            anchors.centerIn: parent
                            asset: "qrc:/assets/icons/heart.svg"
                            size: 18
                            color: detail.favourite ? favouriteButton.gold : root.theme.accentText
                        }
                    }
                }
                Rectangle {
                    objectName: "cardExample"
                    visible: (root.card.example || "") !== ""
                    width: parent.width
                    height: visible ? example.implicitHeight + 28 : 0
                    radius: 12
                    color: exampleTap.pressed ? Qt.alpha(root.theme.primary, 0.06) : "transparent"
                    border.width: 1.5
                    border.color: Qt.alpha(root.theme.primary, 0.5)
                    Column {
                        id: example
                        x: 16
                        y: 14
                        width: parent.width - 32
                        spacing: 4
                        TolvaText { width: parent.width; textStyle: root.theme.bodyLarge; color: root.theme.onSurface; text: root.card.example || "" }
                        CardTranscript { width: parent.width; textAlign: Text.AlignLeft; text: root.card.exampleTranscript || ""; color: root.theme.onSurfaceVariant }
                        TolvaText {
                            visible: text !== ""
                            width: parent.width
                            textStyle: root.theme.bodyMedium
                            color: root.theme.onSurfaceVariant
                            text: root.card.exampleTranslation || ""
                        }
                    }
                    TapHandler { id: exampleTap; onTapped: detail.speakExample() }
                }
                Column {
                    visible: !!root.card.hasImage
                    width: parent.width
                    spacing: 2
                    TolvaCardImage {
                        width: parent.width
                        card: root.card
                    }
                    TolvaText {
                        objectName: "cardCredit"
                        visible: (root.card.credit || "") !== ""
                        width: parent.width
                        horizontalAlignment: Text.AlignRight
                        textStyle: root.theme.bodySmall
                        color: root.card.creditLinked ? root.theme.accentText : root.theme.onSurfaceVariant
                        font.underline: !!root.card.creditLinked
                        text: root.card.credit || ""
                        TapHandler { enabled: !!root.card.creditLinked; onTapped: detail.openCredit() }
                    }
                }
                Rectangle {
                    objectName: "cardLearningRow"
                    visible: detail.learningRow
                    width: parent.width
                    height: visible ? 64 : 0
                    radius: 12
                    color: root.theme.surface
                    border.width: root.theme.isDark ? 0 : 1
                    border.color: root.theme.outlineVariant
                    TolvaText {
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.right: stateButton.left
                        anchors.verticalCenter: parent.verticalCenter
                        textStyle: root.theme.titleSmall
                        color: root.theme.onSurface
                        text: detail.stateLabel
                    }
                    CardStateButton {
                        id: stateButton
                        objectName: "cardStateButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        toLearn: detail.stateValue === -11
                        excluded: detail.stateValue === -50
                        learnt: detail.stateValue >= 0
                        tooltip: Messages.texts.addCardAction
                        onPressed: detail.pressState()
                    }
                }
                TolvaButton {
                    objectName: "cardSendBug"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, parent.width)
                    variant: TolvaButtonVariant.Text
                    label: Messages.texts.sendBug
                    action: function() { detail.reportProblem() }
                }
                Column {
                    visible: detail.links.length > 0
                    width: parent.width
                    spacing: 10
                    TolvaText {
                        width: parent.width
                        textStyle: root.theme.titleSmall
                        color: root.theme.onSurface
                        text: Messages.texts.externalResourcesDesc
                    }
                    Repeater {
                        model: detail.links
                        delegate: ExternalLinkRow {
                            required property int index
                            required property var modelData
                            objectName: "cardLink_" + index
                            width: column.width
                            link: modelData
                            onTapped: detail.openLink(index)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: lessonBody
        // The blocks are made as they scroll into view; the title and the loading or error
        // view of the statistics stand above them.
        TolvaLessonContent {
            id: lessonList
            objectName: "lessonList"
            Component.onCompleted: root.mainAction = lessonList
            Accessible.name: detail.lessonTitle
            Component.onDestruction: if (root.mainAction === lessonList) root.mainAction = null
            readonly property bool hasPage: (root.card.original || "") !== ""
            lesson: detail.lesson
            columnWidth: root.columnWidth
            blocksShown: hasPage && detail.lessonShown === TolvaAsyncViewState.Data
            embeddedCardDelegate: detail.hasEmbeddedCards ? embeddedCards : null
            bottomMargin: 20
            headerContent: Component {
                LessonPageHeader {
                    width: lessonList.width
                    detail: root.model
                    hasPage: lessonList.hasPage
                    translation: root.card.translation || ""
                    columnWidth: root.columnWidth
                    listHeight: lessonList.height
                }
            }
        }
    }

    Component {
        id: embeddedCards
        Column {
            id: embedded
            property string tag
            readonly property ExploreCardListModel list: tag === "" ? null : detail.embeddedList(tag)
            width: root.columnWidth
            spacing: 8
            Repeater {
                model: embedded.list ? embedded.list.cards : null
                delegate: ExploreCardDelegate {
                    width: embedded.width
                    list: embedded.list
                }
            }
        }
    }
}
