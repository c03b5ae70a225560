pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tolva.Screens

// The first-run wizard ("/onboarding"): nine pages side by side that only the controls move
// (250 ms), a top bar with the progress and the interface-language flag from the second page
// on, and the account page's views.
Item {
    id: root
    objectName: "onboardingScreen"
    property var page: ({})
    property string pageKey
    property alias model: wizard

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]
    property var shownUiSheet: null

    OnboardingScreenModel {
        id: wizard
        onPageChanged: pager.follow()
    }

    // The wizard always shows the light theme, whatever the dark-mode setting says.
    TolvaLightThemeScope {}

    Connections {
        target: wizard
        function onCourseOfferRequested(title, message, yes, no) {
            const answering = TolvaModal.showDialog(root, {title: title, content: message, confirmLabel: yes, cancelLabel: no})
            if (answering)
                answering.then(function(answer) { wizard.answerCourseOffer(answer) })
            else
                wizard.answerCourseOffer(null)
        }
        function onNewsletterSheetRequested() {
            const closing = TolvaModal.showSheet(root, newsletterSheet)
            if (closing)
                closing.then(function(answer) { wizard.answerNewsletterSheet(answer === null || answer === undefined ? OnboardingScreenModel.NewsletterClosed : answer) })
            else
                wizard.answerNewsletterSheet(OnboardingScreenModel.NewsletterClosed)
        }
        function onUiSheetCloseRequested() {
            if (root.shownUiSheet)
                root.shownUiSheet.closeWith(null)
        }
    }

    function openUiLanguageSheet() {
        wizard.refreshUiLanguages()
        const closing = TolvaModal.showSheet(root, uiLanguageSheet)
        if (closing)
            closing.then(function() { root.shownUiSheet = null })
    }

    // The page shown; the keyboard goes to its main action when it comes (its first button at
    // the bottom, or one the page names), else to its first control.
    readonly property Item shownPage: pages.count > wizard.page && pages.itemAt(wizard.page) ? (pages.itemAt(wizard.page) as TolvaSlot).item : null
    // Every page declares it, each of its own type.
    function mainActionOf(page) { return page ? page.mainAction : null }
    readonly property Item mainAction: mainActionOf(shownPage)
    function focusPage() {
        const page = shownPage
        if (!page || !page.enabled)
            return
        // A control of the page that the learner already went to keeps the keyboard.
        const focused = Window.activeFocusItem
        for (let p = focused; p; p = p.parent) {
            if (p === page && focused.activeFocusOnTab)
                return
        }
        let target = mainAction
        if (!target || !target.visible || !target.enabled) {
            target = page.nextItemInFocusChain(true)
            let inside = false
            for (let p = target; p && !inside; p = p.parent)
                inside = p === page
            if (!inside)
                return
        }
        target.forceActiveFocus(TolvaKeyboard.focusReason)
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    // A tap outside a field takes the keyboard focus away.
    TapHandler { onTapped: root.forceActiveFocus() }

    Item {
        id: topBar
        objectName: "onboardingTopBar"
        visible: wizard.topBarShown
        width: Math.min(parent.width, 760)
        anchors.horizontalCenter: parent.horizontalCenter
        height: visible ? 60 : 0

        AbstractButton {
            id: leading
            objectName: wizard.leadingAction === "close" ? "onboardingClose" : "onboardingBack"
            visible: wizard.leadingAction !== ""
            width: 48
            height: 48
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool backControl: true
            function activate() {
                if (wizard.leadingAction === "close")
                    wizard.finish()
                else
                    wizard.back()
            }
            onClicked: activate()
            Accessible.name: wizard.leadingAction === "close" ? Messages.texts.close : Messages.texts.navigateBack
            // A screen reader's press does not click an AbstractButton on its own.
            Accessible.onPressAction: activate()
            Keys.onReturnPressed: activate()
            Keys.onEnterPressed: activate()
            TolvaFocusRing { radius: width / 2; gap: -2 }
            contentItem: TolvaIcon {
                asset: wizard.leadingAction === "close" ? "qrc:/assets/icons/close.svg" : "qrc:/assets/icons/arrow_back.svg"
                size: 24
                color: root.theme.onSurface
            }
            background: Rectangle { radius: 24; color: leading.pressed ? root.theme.surfaceContainerHighest : "transparent" }
        }
        Rectangle {
            id: track
            objectName: "onboardingProgress"
            property real value: wizard.progress
            Behavior on value { NumberAnimation { duration: 400; easing.type: Easing.Bezier; easing.bezierCurve: root.easeOut } }
            anchors.left: parent.left
            anchors.leftMargin: 64
            anchors.right: flagButton.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            height: 10
            radius: 5
            color: root.theme.progressTrack
            Rectangle {
                width: Math.max(height, parent.width * track.value)
                height: parent.height
                radius: 5
                color: TolvaTheme.teal
            }
        }
        AbstractButton {
            id: flagButton
            objectName: "onboardingUiLanguage"
            width: 48
            height: 48
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            onClicked: root.openUiLanguageSheet()
            Accessible.name: Messages.texts.chooseUiLanguageTitle
            Accessible.onPressAction: clicked()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            TolvaFocusRing { radius: width / 2; gap: -2 }
            contentItem: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 34
                    height: 34
                    radius: 17
                    color: "transparent"
                    border.width: 2
                    border.color: root.theme.outlineVariant
                    clip: true
                    Image {
                        anchors.centerIn: parent
                        width: 30
                        height: 30
                        source: wizard.uiFlag
                        sourceSize.width: 60
                        sourceSize.height: 60
                        fillMode: Image.PreserveAspectCrop
                        smooth: true
                    }
                }
            }
            background: Item {}
        }
    }

    // The pages, side by side; only the wizard's controls move them.
    Item {
        id: pager
        objectName: "onboardingPager"
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        property real offset: -wizard.page * width

        function follow() {
            slide.stop()
            if (wizard.pageAnimated) {
                slide.to = -wizard.page * width
                slide.start()
            } else {
                strip.x = -wizard.page * width
                Qt.callLater(root.focusPage)
            }
        }
        onWidthChanged: strip.x = -wizard.page * width

        NumberAnimation {
            id: slide
            onFinished: root.focusPage()
            target: strip
            property: "x"
            duration: 250
            easing.type: Easing.Bezier
            easing.bezierCurve: root.easeOut
        }

        Item {
            id: strip
            height: parent.height
            Repeater {
                id: pages
                model: [welcomePage, languagePage, motivationPage, reassurancePage, dailyTimePage, levelPage, recapPage, whyPage, accountPage]
                delegate: TolvaSlot {
                    required property Component modelData
                    required property int index
                    x: index * width
                    width: pager.width
                    height: pager.height
                    fill: true
                    // Pages far from the one shown are not kept.
                    readonly property bool active: Math.abs(index - wizard.page) <= 1
                    // Only a page inside the window is shown and takes input: Tab would reach
                    // the controls of a neighbour kept loaded outside it, and a screen reader
                    // is told that a page that slid out is hidden (and one that slides in
                    // shown).
                    readonly property bool inWindow: Math.abs(strip.x + index * pager.width) < pager.width
                    enabled: inWindow
                    visible: inWindow
                    sourceComponent: active ? modelData : null
                }
            }
        }
    }

    // --- pages ---------------------------------------------------------------------------

    Component {
        id: welcomePage
        OnboardingPage {
            objectName: "onboardingWelcome"
            maxContentWidth: 520
            // No coach here: the tagline names the page.
            question: TolvaMarkup.spokenText(tagline.text)
            Item { width: 1; height: 8 }
            OnboardingPicture {
                width: parent.width
                // Smaller as the text grows: the words come first.
                height: Math.min(width * 0.75, 300) / Math.max(1, TolvaTheme.textScale)
                source: "qrc:/assets/images/welcome_visual.png"
                sourceSize.width: 800
                sourceSize.height: 600
                plateRadius: 24
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: [Messages.texts.benefitVocabulary, Messages.texts.benefitSpeak, Messages.texts.benefitRead,
                            Messages.texts.benefitGrammar, Messages.texts.benefitListenLearn]
                    delegate: Rectangle {
                        id: chip
                        required property string modelData
                        width: chipText.implicitWidth + 24
                        height: chipText.implicitHeight + 12
                        radius: height / 2
                        color: root.theme.accentChip
                        TolvaText {
                            id: chipText
                            anchors.centerIn: parent
                            textStyle: root.theme.labelLarge
                            color: root.theme.accentText
                            text: chip.modelData
                        }
                    }
                }
            }
            Rectangle {
                objectName: "onboardingAiBadge"
                width: aiText.implicitWidth + 40
                height: aiText.implicitHeight + 10
                radius: height / 2
                color: root.theme.secondaryContainer
                TolvaIcon {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    asset: "qrc:/assets/icons/lightbulb.svg"
                    size: 16
                    color: root.theme.secondary
                }
                TolvaText {
                    id: aiText
                    x: 30
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: root.theme.labelMedium
                    color: root.theme.secondary
                    text: Messages.texts.enrichedByAi
                }
            }
            Text {
                id: tagline
                objectName: "onboardingTagline"
                Accessible.role: Accessible.StaticText
                Accessible.name: TolvaMarkup.spokenText(text)
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                font.family: root.theme.headlineMedium.family
                font.pixelSize: Math.round(root.theme.headlineMedium.size * TolvaTheme.textScale)
                font.weight: 800
                color: root.theme.onSurface
                // Odd parts between "*" are emphasised; each part is escaped.
                text: {
                    const parts = wizard.welcomeTaglineParts
                    let out = ""
                    for (let i = 0; i < parts.length; ++i) {
                        const escaped = parts[i].replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                        out += i % 2 === 1 ? "<font color=\"" + (root.theme.accentText) + "\">" + escaped + "</font>" : escaped
                    }
                    return out
                }
            }
            footer: [
            TolvaButton {
                objectName: "onboardingStart"
                width: parent.width
                variant: TolvaButtonVariant.Brand
                label: Messages.texts.startBtn
                action: function() { wizard.next() }
            },
            TolvaButton {
                objectName: "onboardingWelcomeLogin"
                width: parent.width
                variant: TolvaButtonVariant.Text
                label: Messages.texts.loginDescription
                action: function() { wizard.openLogin() }
            }
            ]
        }
    }

    Component {
        id: languagePage
        OnboardingPage {
            objectName: "onboardingTargetLanguage"
            TolvaCoach {
                message: Messages.texts.chooseTargetLanguageMsg
                avatarAsset: "qrc:/assets/illustrations/coach_avatar_default.png"
            }
            Grid {
                id: tiles
                objectName: "onboardingCourseTiles"
                width: parent.width
                columns: 2
                spacing: 8
                readonly property real tileWidth: (width - spacing) / 2
                Repeater {
                    model: wizard.courseTiles
                    delegate: LanguagePill {
                        id: tile
                        required property string code
                        required property string flag
                        required property int index
                        required label
                        required current
                        objectName: "onboardingCourse_" + code
                        width: tiles.tileWidth
                        height: Math.max(tiles.tileWidth * 112 * Math.max(1, wizard.textScale) / 320, 64)
                        onClicked: wizard.selectCourse(index)
                        contentItem: Item {
                            Image {
                                width: 32
                                height: 32
                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                source: tile.flag
                                sourceSize.width: 64
                                sourceSize.height: 64
                                smooth: true
                                mipmap: true
                            }
                            // Beside the flag (12 + 32 + 10).
                            TolvaText {
                                x: 54
                                width: parent.width - 64
                                anchors.verticalCenter: parent.verticalCenter
                                textStyle: root.theme.titleSmall
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                text: tile.label
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: motivationPage
        OnboardingPage {
            objectName: "onboardingMotivation"
            TolvaCoach { message: wizard.objectiveQuestion; avatarAsset: wizard.languageCoach }
            Repeater {
                model: wizard.objectiveRows
                delegate: OnboardingChoiceRow {
                    required property string key
                    // The model's row: its `icon` is not a required property, as a button's icon is final.
                    required property var model
                    required property int index
                    required label
                    required current
                    objectName: "onboardingObjective_" + key
                    iconAsset: model.icon
                    onClicked: wizard.chooseObjective(index)
                }
            }
            TolvaText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.bodySmall
                color: root.theme.onSurfaceVariant
                text: Messages.texts.onboardingChangeLater
            }
        }
    }

    Component {
        id: reassurancePage
        OnboardingPage {
            id: reassurance
            objectName: "onboardingReassurance"
            TolvaCoach { message: Messages.texts.reassuranceTitle; avatarAsset: wizard.languageCoach }
            TolvaText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.bodyLarge
                color: root.theme.onSurfaceVariant
                text: Messages.texts.reassuranceSubtitle
            }
            Item {
                width: parent.width
                height: Math.max(cards.implicitHeight, 240)
                Column {
                    id: cards
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: wizard.reassuranceCards
                        delegate: OnboardingBenefitCard {
                            required property string key
                            required property string label
                            required property int index
                            title: key
                            body: label
                            rightInset: index === 1 ? 96 : index === 2 ? 120 : 0
                        }
                    }
                }
                // Beside the cards' text; it lets every touch through.
                Image {
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.bottom: parent.bottom
                    height: 240
                    width: 120
                    source: "qrc:/assets/illustrations/reassurance_woman.png"
                    sourceSize.width: 240
                    sourceSize.height: 480
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    enabled: false
                }
            }
            footer: TolvaButton {
                objectName: "onboardingReassuranceNext"
                width: parent.width
                variant: TolvaButtonVariant.Brand
                label: Messages.texts.next
                action: function() { wizard.next() }
            }
        }
    }

    Component {
        id: dailyTimePage
        OnboardingPage {
            objectName: "onboardingDailyTime"
            TolvaCoach { message: wizard.dailyTimeTitle; avatarAsset: wizard.languageCoach }
            Repeater {
                model: wizard.dailyRows
                delegate: OnboardingChoiceRow {
                    required property string key
                    // The model's row: its `icon` is not a required property, as a button's icon is final.
                    required property var model
                    required property int index
                    required label
                    required detail
                    required current
                    objectName: "onboardingDaily_" + key
                    iconAsset: model.icon
                    onClicked: wizard.chooseDailyTime(index)
                }
            }
            TolvaText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.bodySmall
                color: root.theme.onSurfaceVariant
                text: Messages.texts.onboardingChangeLater
            }
        }
    }

    Component {
        id: levelPage
        OnboardingPage {
            objectName: "onboardingLevel"
            TolvaCoach { message: wizard.levelQuestion; avatarAsset: wizard.languageCoach }
            Repeater {
                model: wizard.levelRows
                delegate: OnboardingChoiceRow {
                    required property string key
                    required property int index
                    required badge
                    required label
                    required current
                    objectName: "onboardingLevel_" + key
                    onClicked: wizard.chooseLevel(index)
                }
            }
        }
    }

    Component {
        id: recapPage
        OnboardingPage {
            objectName: "onboardingRecap"
            TolvaCoach { message: Messages.texts.recapThanksMsg; avatarAsset: wizard.courseCoach }
            Row {
                width: parent.width
                spacing: 12
                OnboardingPicture {
                    height: 64
                    width: 64
                    source: "qrc:/assets/illustrations/onboarding_rocket.png"
                    sourceSize.width: 160
                    sourceSize.height: 160
                }
                TolvaText {
                    width: parent.width - 76
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: root.theme.titleMedium
                    text: Messages.texts.recapFastResults
                }
            }
            Grid {
                id: recapTiles
                width: parent.width
                columns: 2
                spacing: 10
                Repeater {
                    model: [
                        {name: "level", title: Messages.texts.recapCurrentLevel, value: wizard.recapLevel},
                        {name: "language", title: Messages.texts.recapTargetLanguage, value: wizard.recapLanguage},
                        {name: "engagement", title: Messages.texts.recapEngagement, value: wizard.recapEngagement},
                        {name: "objective", title: Messages.texts.recapObjective, value: wizard.recapObjective}
                    ]
                    delegate: Rectangle {
                        id: recapTile
                        required property var modelData
                        objectName: "onboardingRecap_" + modelData.name
                        width: (recapTiles.width - recapTiles.spacing) / 2
                        height: Math.max(88, tileColumn.implicitHeight + 28)
                        radius: 16
                        color: root.theme.surface
                        border.width: 1
                        border.color: root.theme.outlineVariant
                        // One text per tile: read alone, its short words are passed over.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.title + ": " + modelData.value
                        Column {
                            id: tileColumn
                            x: 14
                            width: parent.width - 28
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            TolvaText {
                                width: parent.width
                                textStyle: root.theme.labelMedium
                                color: root.theme.onSurfaceVariant
                                text: recapTile.modelData.title
                                Accessible.ignored: true
                            }
                            TolvaText {
                                width: parent.width
                                textStyle: root.theme.titleLarge
                                color: root.theme.accentText
                                text: recapTile.modelData.value
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
            TolvaText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.bodySmall
                color: root.theme.onSurfaceVariant
                text: Messages.texts.recapFooter
            }
            footer: TolvaButton {
                objectName: "onboardingRecapNext"
                width: parent.width
                variant: TolvaButtonVariant.Brand
                label: Messages.texts.next
                action: function() { wizard.next() }
            }
        }
    }

    Component {
        id: whyPage
        OnboardingPage {
            objectName: "onboardingWhy"
            question: Messages.texts.whyTitle
            TolvaText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.headlineSmall
                text: Messages.texts.whyTitle
            }
            OnboardingBenefitCard {
                icon: "assets/icons/onboarding/ic_why_allinone.png"
                title: Messages.texts.whyBenefit1Title
                body: Messages.texts.whyBenefit1Body
            }
            OnboardingBenefitCard {
                icon: "assets/icons/onboarding/ic_why_rocket.png"
                title: Messages.texts.whyBenefit2Title
                body: Messages.texts.whyBenefit2Body
            }
            OnboardingBenefitCard {
                icon: "assets/icons/onboarding/ic_why_coaching.png"
                title: Messages.texts.whyBenefit3Title
                body: Messages.texts.whyBenefit3Body
            }
            footer: TolvaButton {
                objectName: "onboardingWhyNext"
                width: parent.width
                variant: TolvaButtonVariant.Brand
                label: Messages.texts.next
                action: function() { wizard.next() }
            }
        }
    }

    Component {
        id: accountPage
        TolvaSlot {
            id: accountViews
            fill: true
            readonly property Item mainAction: root.mainActionOf(item)
            // A new view of the account page is a page change too.
            onItemChanged: if (item && root.shownPage === accountViews) Qt.callLater(root.focusPage)
            sourceComponent: wizard.accountStep === OnboardingScreenModel.Form ? accountForm
                           : wizard.accountStep === OnboardingScreenModel.Login ? loginForm
                           : wizard.accountStep === OnboardingScreenModel.Notifications ? notificationsView
                           : successView
        }
    }
    Component { id: accountForm; OnboardingAccountForm { wizard: root.model } }
    Component { id: loginForm; OnboardingLoginForm { wizard: root.model } }
    Component { id: notificationsView; OnboardingNotificationsView { wizard: root.model } }
    Component { id: successView; OnboardingSuccessView { wizard: root.model } }

    // --- sheets --------------------------------------------------------------------------

    Component {
        id: newsletterSheet
        OnboardingNewsletterSheet {}
    }
    Component {
        id: uiLanguageSheet
        OnboardingUiLanguageSheet {
            wizard: root.model
            onSheetChanged: if (sheet) root.shownUiSheet = sheet
        }
    }
}
