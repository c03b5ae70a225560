import QtQuick
import Tolva.Screens

// The end of the wizard: the flag, the title, the texts of a new or a restored account, and
// the button that goes home.
OnboardingPage {
    id: view
    objectName: "onboardingSuccess"
    property OnboardingScreenModel wizard
    readonly property TolvaThemeData theme: TolvaTheme.current
    // No coach asks here: the page is named by its title.
    question: Messages.texts.accountCreatedTitle

    Item { width: 1; height: Math.max(0, (view.height - 420) / 4) }
    OnboardingPicture {
        anchors.horizontalCenter: parent.horizontalCenter
        height: 96
        width: 96
        source: "qrc:/assets/illustrations/onboarding_flag.png"
        sourceSize: Qt.size(240, 240)
    }
    TolvaText {
        objectName: "onboardingSuccessTitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        textStyle: view.theme.headlineMedium
        text: Messages.texts.accountCreatedTitle
    }
    TolvaText {
        objectName: "onboardingSuccessSubtitle"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        textStyle: view.theme.titleMedium
        color: view.theme.accentText
        text: view.wizard.accountCreated ? Messages.texts.accountCreatedSubtitle : Messages.texts.accountRestoredSubtitle
    }
    TolvaText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        textStyle: view.theme.bodyLarge
        color: view.theme.onSurfaceVariant
        text: view.wizard.accountCreated ? Messages.texts.accountCreatedBody : Messages.texts.accountRestoredBody
    }
    TolvaText {
        objectName: "onboardingRemindersAgentMissing"
        visible: view.wizard.remindersAgentMissing
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        textStyle: view.theme.bodyMedium
        color: view.theme.onSurfaceVariant
        text: Messages.texts.remindersAgentMissing
    }
    footer: TolvaButton {
        objectName: "onboardingDone"
        width: parent.width
        variant: TolvaButtonVariant.Brand
        label: Messages.texts.done
        action: function() { view.wizard.done() }
    }
}
