pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The preferences ("/settings/preferences"), in their fixed order. Every control shows the
// stored value and hands a change to the model, which writes it and refreshes what reads it.
Item {
    id: root
    objectName: "settingsScreen"
    property var page: ({})
    property string pageKey
    property alias model: prefs

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property real contentWidth: Math.min(width, 720)
    // The text-size step shown while the slider is dragged; -1 when none.
    property int pendingTextStep: -1

    SettingsScreenModel {
        id: prefs
        onSnackRequested: function(text) { snack.show(text) }
        onConfirmRequested: function(title, text, confirmLabel, cancelLabel, destructive, question) {
            // Cancel, which changes nothing, has the keyboard: Enter signs nobody out. A yes to
            // the sign-out takes its button away: the keyboard goes back to the sync button
            // instead, so that a screen reader does not say the button that goes.
            const signOut = root.Window.activeFocusItem
            const answering = TolvaModal.showDialog(root, {title: title, content: text, confirmLabel: confirmLabel,
                                                           cancelLabel: cancelLabel, isDestructive: destructive,
                                                           cancelByDefault: true,
                                                           confirmAction: function() { root.keyboardAfterSignOut(signOut) }})
            if (answering)
                answering.then(function(answer) { prefs.answerConfirm(answer === true, question) })
            else
                prefs.answerConfirm(false, question) // no dialog could be shown: nothing may wait for it
        }
        onMessageRequested: function(title, text, closeLabel) {
            TolvaModal.showDialog(root, {title: title, content: text, confirmLabel: closeLabel})
        }
    }

    NavigationIntent { id: navigation }

    // The control that had the keyboard as a question was asked (`asker`): the sign-out button,
    // which goes once the learner is signed out, leaves the keyboard to the sync button.
    property Item signOutButton: null
    property Item syncButton: null
    function keyboardAfterSignOut(asker) {
        for (let p = asker; p && root.signOutButton && root.syncButton; p = p.parent) {
            if (p === root.signOutButton) {
                root.syncButton.forceActiveFocus(TolvaKeyboard.focusReason)
                return
            }
        }
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar { id: bar; title: Messages.texts.settings; showBack: true; onBack: navigation.back() }

    Component {
        id: learningSheet
        LanguageSheet { kind: LanguageSheetModel.LearningCourse }
    }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        shown: prefs.shown
        onRetry: prefs.retry()
        dataComponent: Component {
            Flickable {
                id: scroller
                objectName: "settingsList"
                clip: true
                contentHeight: list.implicitHeight + 48
                Column {
                    id: list
                    x: (scroller.width - root.contentWidth) / 2 + 16
                    y: 16
                    width: root.contentWidth - 32
                    spacing: 12

                    PrefCard {
                        width: list.width
                        PrefTile {
                            objectName: "learningLanguageTile"
                            image: prefs.learningFlag
                            title: Messages.texts.recapTargetLanguage
                            subtitle: prefs.courseLabel
                            onActivated: TolvaModal.showSheet(root, learningSheet)
                        }
                    }

                    PrefCard {
                        width: list.width
                        Item {
                            width: parent.width
                            height: languageColumn.implicitHeight + 24
                            Column {
                                id: languageColumn
                                x: 16
                                y: 12
                                width: parent.width - 32
                                spacing: 8
                                TolvaText {
                                    width: parent.width
                                    textStyle: root.theme.titleSmall
                                    color: root.theme.onSurface
                                    text: Messages.texts.chooseYourLanguageMsg
                                }
                                PrefDropDown {
                                    objectName: "uiLanguageDropDown"
                                    name: Messages.texts.chooseYourLanguageMsg
                                    width: parent.width
                                    enabled: !prefs.languageSwitchLoading
                                    texts: prefs.uiLanguageNames
                                    flags: prefs.uiLanguageFlags
                                    currentIndex: prefs.currentUiIndex
                                    onChosen: function(index) { prefs.chooseUiLanguage(index) }
                                }
                            }
                        }
                    }

                    SectionTitle { text: Messages.texts.syncSmallDesc }
                    PrefCard {
                        width: list.width
                        Item {
                            width: parent.width
                            height: syncColumn.implicitHeight + 24
                            Column {
                                id: syncColumn
                                x: 16
                                y: 12
                                width: parent.width - 32
                                spacing: 10
                                TolvaText {
                                    objectName: "lastSyncText"
                                    visible: prefs.lastSyncText !== ""
                                    width: parent.width
                                    textStyle: root.theme.bodySmall
                                    color: root.theme.onSurfaceVariant
                                    text: prefs.lastSyncText
                                }
                                Item {
                                    width: parent.width
                                    height: Math.max(40, accountEmail.implicitHeight + 8)
                                    TolvaIcon {
                                        id: personIcon
                                        anchors.verticalCenter: parent.verticalCenter
                                        asset: "qrc:/assets/icons/person.svg"
                                        size: 22
                                        color: root.theme.onSurfaceVariant
                                    }
                                    TolvaText {
                                        id: accountEmail
                                        objectName: "accountEmailText"
                                        anchors.left: personIcon.right
                                        anchors.leftMargin: 10
                                        anchors.right: accountButton.left
                                        anchors.verticalCenter: parent.verticalCenter
                                        textStyle: root.theme.bodyMedium
                                        color: root.theme.onSurface
                                        // Whole at every text size: an address breaks between its
                                        // parts, not inside a word.
                                        text: TolvaMarkup.breakableAddress(prefs.accountEmail)
                                        Accessible.name: prefs.accountEmail
                                    }
                                    TolvaIconButton {
                                        id: accountButton
                                        objectName: "openAccountButton"
                                        anchors.right: parent.right
                                        width: 40
                                        height: 40
                                        icon: "qrc:/assets/icons/edit.svg"
                                        iconSize: 20
                                        iconColor: root.theme.accentText
                                        label: Messages.texts.account
                                        onActivated: prefs.openAccount()
                                    }
                                }
                                TolvaButton {
                                    objectName: "syncNowButton"
                                    Component.onCompleted: root.syncButton = this
                                    width: parent.width
                                    label: Messages.texts.startSyncBtn
                                    isLoading: prefs.syncLoading
                                    action: function() { prefs.syncNow() }
                                }
                                // Side by side when they fit, else one under the other.
                                Flow {
                                    visible: prefs.hasAccount
                                    width: parent.width
                                    spacing: 4
                                    TolvaButton {
                                        objectName: "signOutButton"
                                        Component.onCompleted: root.signOutButton = this
                                        variant: TolvaButtonVariant.Text
                                        compact: true
                                        label: Messages.texts.signOut
                                        action: prefs.syncLoading ? null : function() { prefs.signOut() }
                                    }
                                    TolvaButton {
                                        objectName: "requestDeletionButton"
                                        variant: TolvaButtonVariant.Text
                                        compact: true
                                        foregroundOverride: root.theme.error
                                        label: Messages.texts.requestAccountDeletion
                                        action: function() { prefs.requestDeletion() }
                                    }
                                }
                            }
                        }
                    }

                    PrefCard {
                        width: list.width
                        PrefSwitch {
                            objectName: "soundEffectsSwitch"
                            title: Messages.texts.settingsSoundEffectsTitle
                            subtitle: Messages.texts.settingsSoundEffectsLabel
                            checked: prefs.soundEffects
                            onToggled: function(value) { prefs.setSwitch("soundEffects", value) }
                        }
                        PrefDivider {}
                        PrefSwitch {
                            objectName: "imagesSwitch"
                            title: Messages.texts.images
                            subtitle: Messages.texts.switchImagesMsg
                            checked: prefs.images
                            onToggled: function(value) { prefs.setSwitch("images", value) }
                        }
                        PrefDivider {}
                        PrefSwitch {
                            objectName: "exampleOnFrontSwitch"
                            title: Messages.texts.switchExampleOnFrontTitle
                            subtitle: Messages.texts.switchExampleOnFrontLabel
                            checked: prefs.exampleOnFront
                            onToggled: function(value) { prefs.setSwitch("exampleOnFront", value) }
                        }
                        PrefDivider { visible: prefs.transcriptionLabel !== "" }
                        PrefSwitch {
                            objectName: "transcriptionSwitch"
                            visible: prefs.transcriptionLabel !== ""
                            height: visible ? implicitHeight : 0
                            title: Messages.texts.settingsTranscriptionTitle
                            subtitle: prefs.transcriptionLabel
                            checked: prefs.transcription
                            onToggled: function(value) { prefs.setSwitch("transcription", value) }
                        }
                    }

                    PrefCard {
                        width: list.width
                        PrefSwitch {
                            objectName: "reverseLearningSwitch"
                            title: Messages.texts.settingsChangeLearningWayTitle
                            subtitle: prefs.reverseSubtitle
                            checked: prefs.reverseOn
                            onToggled: function(value) { prefs.setReverseEnabled(value) }
                        }
                        PrefSlider {
                            objectName: "reverseLevelSlider"
                            name: Messages.texts.settingsChangeLearningWayTitle
                            visible: prefs.reverseOn
                            height: visible ? implicitHeight : 0
                            from: 0
                            to: 20
                            value: prefs.reverseLevel
                            valueText: String(prefs.reverseLevel)
                            onReleased: function(position) { prefs.setReverseLevel(position) }
                        }
                    }

                    PrefCard {
                        width: list.width
                        SliderTile {
                            title: Messages.texts.changeSpeechSpeedTitle
                            PrefSlider {
                                objectName: "speechSpeedSlider"
                                name: Messages.texts.changeSpeechSpeedTitle
                                from: 1
                                to: 10
                                value: prefs.speechStep
                                valueText: String(prefs.speechStep)
                                // A step is a tenth of the normal speed: said as a percentage of it.
                                spokenValues: Array.from({length: 11}, (_, step) => step * 10)
                                spokenText: Messages.text("speedPercentSpoken", [spokenValue])
                                onReleased: function(position) { prefs.setSpeechStep(position) }
                            }
                        }
                        PrefDivider {}
                        SliderTile {
                            title: Messages.texts.changeMp3SpeedTitle
                            PrefSlider {
                                objectName: "playbackSpeedSlider"
                                name: Messages.texts.changeMp3SpeedTitle
                                from: 3
                                to: 10
                                value: prefs.playbackStep
                                valueText: String(prefs.playbackStep)
                                // A step is a tenth of the normal speed: said as a percentage of it.
                                spokenValues: Array.from({length: 11}, (_, step) => step * 10)
                                spokenText: Messages.text("speedPercentSpoken", [spokenValue])
                                onReleased: function(position) { prefs.setPlaybackStep(position) }
                            }
                        }
                    }

                    PrefCard {
                        width: list.width
                        Item {
                            width: parent.width
                            height: Math.max(56, reviewTitle.implicitHeight + 24)
                            TolvaText {
                                id: reviewTitle
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - reviewDropDown.width - 48
                                textStyle: root.theme.titleSmall
                                color: root.theme.onSurface
                                text: Messages.texts.maxCardsPerReviewSession.trim()
                            }
                            PrefDropDown {
                                id: reviewDropDown
                                objectName: "reviewSizeDropDown"
                                name: reviewTitle.text
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                width: 96
                                texts: Array.from(prefs.reviewSizes, String)
                                currentIndex: prefs.reviewSizeIndex
                                onChosen: function(index) { prefs.setReviewSize(prefs.reviewSizes[index]) }
                            }
                        }
                    }

                    PrefCard {
                        width: list.width
                        SliderTile {
                            id: textSizeTile
                            readonly property int shownStep: root.pendingTextStep >= 0 ? root.pendingTextStep : prefs.textScaleIndex
                            title: Messages.texts.textSizeTitle
                            subtitle: Messages.texts.textSizeSubtitle
                            PrefSlider {
                                objectName: "textSizeSlider"
                                name: Messages.texts.textSizeTitle
                                from: 0
                                to: 5
                                value: textSizeTile.shownStep
                                spokenValues: prefs.textScalePercents
                                valueText: Messages.text("textSizePercent", [spokenValue])
                                onMoved: function(position) { root.pendingTextStep = position }
                                onReleased: function(position) {
                                    prefs.commitTextScale(position)
                                    root.pendingTextStep = -1
                                }
                            }
                            TolvaText {
                                x: 16
                                width: parent.width - 32
                                bottomPadding: 8
                                textStyle: root.theme.bodyMedium
                                color: root.theme.onSurfaceVariant
                                text: Messages.texts.textSizeSample
                            }
                        }
                    }

                    PrefCard {
                        width: list.width
                        PrefTile {
                            objectName: "objectiveTile"
                            icon: "qrc:/assets/icons/goal.svg"
                            title: Messages.texts.objectiveTitle
                            subtitle: prefs.objectiveLabel
                            onActivated: prefs.openObjective()
                        }
                    }

                    PrefCard {
                        width: list.width
                        PrefSwitch {
                            objectName: "remindersSwitch"
                            title: Messages.texts.notifications
                            subtitle: Messages.texts.switchNotificationsMsg
                            checked: prefs.localNotifications
                            onToggled: function(value) { prefs.setReminders(value) }
                        }
                        PrefDivider {}
                        PrefSwitch {
                            objectName: "darkModeSwitch"
                            title: Messages.texts.darkModeTitle
                            checked: prefs.darkMode
                            onToggled: function(value) { prefs.setSwitch("darkMode", value) }
                        }
                        PrefDivider { visible: prefs.showGameCenter }
                        PrefSwitch {
                            objectName: "gameCenterSwitch"
                            visible: prefs.showGameCenter
                            height: visible ? implicitHeight : 0
                            title: Messages.texts.leaderboard
                            subtitle: TolvaMarkup.stripHtml(Messages.texts.settingsLeaderboardDescription)
                            checked: prefs.gameCenterOn
                            onToggled: function(value) { prefs.setGameCenter(value) }
                        }
                    }

                    SectionTitle { text: Messages.texts.privacySettingsTitle }
                    PrefCard {
                        width: list.width
                        PrefSwitch {
                            objectName: "privacyStatisticsSwitch"
                            title: Messages.texts.privacyStatisticsTitle
                            subtitle: Messages.texts.privacyStatisticsDesc
                            checked: prefs.privacyStatistics
                            onToggled: function(value) { prefs.setPrivacy("statistics", value) }
                        }
                        PrefDivider { visible: prefs.showAdConsent }
                        PrefSwitch {
                            objectName: "privacyAdMeasurementSwitch"
                            visible: prefs.showAdConsent
                            height: visible ? implicitHeight : 0
                            title: Messages.texts.privacyAdMeasurementTitle
                            subtitle: Messages.texts.privacyAdMeasurementDesc
                            checked: prefs.privacyAdMeasurement
                            onToggled: function(value) { prefs.setPrivacy("adMeasurement", value) }
                        }
                        PrefDivider { visible: prefs.showAdConsent }
                        PrefSwitch {
                            objectName: "privacyAdPersonalizationSwitch"
                            visible: prefs.showAdConsent
                            height: visible ? implicitHeight : 0
                            title: Messages.texts.privacyAdPersonalizationTitle
                            subtitle: Messages.texts.privacyAdPersonalizationDesc
                            checked: prefs.privacyAdPersonalization
                            onToggled: function(value) { prefs.setPrivacy("adPersonalization", value) }
                        }
                    }

                    PrefCard {
                        width: list.width
                        PrefTile {
                            objectName: "resetTutorialsTile"
                            title: Messages.texts.resetTutorialBtn
                            onActivated: prefs.resetTutorials()
                        }
                    }
                }
            }
        }
    }

    LanguageSwitchOverlay { anchors.fill: parent }

    TolvaSnackBar { id: snack; objectName: "settingsSnack" }

    component SectionTitle: TolvaText {
        x: 4
        width: parent ? parent.width - 8 : 0
        textStyle: TolvaTheme.current.titleSmall
        font.weight: 700
        color: TolvaTheme.current.onSurfaceVariant
    }

    component SliderTile: Column {
        id: sliderTile
        property string title
        property string subtitle
        width: parent ? parent.width : 360
        topPadding: 12
        bottomPadding: 6
        spacing: 2
        TolvaText { x: 16; width: parent.width - 32; textStyle: TolvaTheme.current.titleSmall; color: TolvaTheme.current.onSurface; text: sliderTile.title }
        TolvaText {
            x: 16
            width: parent.width - 32
            visible: sliderTile.subtitle !== ""
            textStyle: TolvaTheme.current.bodySmall
            color: TolvaTheme.current.onSurfaceVariant
            text: sliderTile.subtitle
        }
    }
}
