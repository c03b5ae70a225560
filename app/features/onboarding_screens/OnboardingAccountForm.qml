import QtQuick
import QtQuick.Templates as T
import Tolva.Screens

// The account page's creation form: the identity-provider button, first name, e-mail and
// password, the newsletter box, the privacy line and the two buttons.
OnboardingPage {
    id: form
    objectName: "onboardingAccountForm"
    property OnboardingScreenModel wizard
    readonly property TolvaThemeData theme: TolvaTheme.current

    function submit() {
        form.wizard.submitAccountForm(firstName.text, email.text, password.text)
    }

    TolvaCoach {
        message: Messages.texts.createAccountCoachMsg
        avatarAsset: form.wizard.languageCoach
    }
    OnboardingAppleSignIn {
        objectName: "onboardingAppleButton"
        action: () => form.wizard.signInWithAppleFromForm()
        busy: form.wizard.busy
    }
    TolvaTextField {
        id: firstName
        objectName: "onboardingFirstName"
        label: Messages.texts.accountFirstnameHint
        input.inputMethodHints: Qt.ImhNoPredictiveText
        input.onAccepted: email.input.forceActiveFocus()
    }
    TolvaTextField {
        id: email
        objectName: "onboardingEmail"
        label: Messages.texts.accountEmailHint
        input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        input.onAccepted: password.input.forceActiveFocus()
    }
    TolvaTextField {
        id: password
        objectName: "onboardingPassword"
        label: Messages.texts.accountPasswordHint
        input.echoMode: TextInput.Password
        input.passwordCharacter: "•"
        input.inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        input.onAccepted: form.submit()
    }
    TolvaFormError {
        objectName: "onboardingFormError"
        width: parent.width
        text: form.wizard.errorText
    }
    // A check box (an AbstractButton reads as a push button whatever its Accessible.role); its
    // state is the wizard's.
    T.CheckBox {
        id: newsletterBox
        objectName: "onboardingNewsletter"
        width: parent.width
        height: Math.max(32, newsletterTexts.implicitHeight + 8)
        onClicked: form.wizard.newsletter = !form.wizard.newsletter
        Binding { target: newsletterBox; property: "checked"; value: form.wizard.newsletter }
        Accessible.name: Messages.texts.newsletterConsent
        Accessible.description: Messages.texts.newsletterDisclaimer
        Accessible.checkable: true
        Accessible.checked: form.wizard.newsletter
        // A screen reader's press or toggle flips the wizard's state (the box's own would not).
        Accessible.onPressAction: clicked()
        Accessible.onToggleAction: clicked()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Item {}
        // A plain child, not the contentItem: ids in a deferred property are made at once.
        Item {
            anchors.fill: parent
            Rectangle {
                id: box
                width: 22
                height: 22
                radius: 6
                y: 2
                color: form.wizard.newsletter ? TolvaTheme.teal : "transparent"
                border.width: 2
                border.color: form.wizard.newsletter ? TolvaTheme.teal : form.theme.outline
                TolvaIcon {
                    anchors.centerIn: parent
                    visible: form.wizard.newsletter
                    asset: "qrc:/assets/icons/check.svg"
                    size: 16
                    color: form.theme.onPrimary
                }
            }
            Column {
                id: newsletterTexts
                anchors.left: box.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                spacing: 2
                TolvaText { width: parent.width; textStyle: form.theme.bodyMedium; text: Messages.texts.newsletterConsent }
                TolvaText {
                    width: parent.width
                    textStyle: form.theme.bodySmall
                    color: form.theme.onSurfaceVariant
                    text: Messages.texts.newsletterDisclaimer
                }
            }
        }
        TolvaFocusRing { radius: 8 }
    }
    Text {
        objectName: "onboardingPrivacyLine"
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        font.family: form.theme.bodySmall.family
        font.pixelSize: Math.round(form.theme.bodySmall.size * TolvaTheme.textScale)
        color: form.theme.onSurfaceVariant
        linkColor: form.theme.accentText
        text: Messages.texts.privacyConsentPrefix.replace(/&/g, "&amp;").replace(/</g, "&lt;")
              + "<a href=\"privacy\">" + Messages.texts.privacyPolicyLink.replace(/&/g, "&amp;").replace(/</g, "&lt;") + "</a>"
        onLinkActivated: form.wizard.openPrivacyPolicy()
        // The line is the link's one Tab stop: Enter or Space opens the policy.
        activeFocusOnTab: true
        Accessible.role: Accessible.Link
        Accessible.name: TolvaMarkup.spokenText(text)
        Accessible.onPressAction: form.wizard.openPrivacyPolicy()
        Keys.onReturnPressed: form.wizard.openPrivacyPolicy()
        Keys.onEnterPressed: form.wizard.openPrivacyPolicy()
        Keys.onSpacePressed: form.wizard.openPrivacyPolicy()
        TolvaFocusRing { radius: 4 }
    }
    mainAction: createAccount
    TolvaButton {
        id: createAccount
        objectName: "onboardingCreateAccount"
        width: parent.width
        variant: TolvaButtonVariant.Brand
        label: Messages.texts.createAccountTitle
        isLoading: form.wizard.busy
        action: function() { form.submit() }
    }
    TolvaButton {
        objectName: "onboardingFormLogin"
        width: parent.width
        variant: TolvaButtonVariant.Text
        label: Messages.texts.loginDescription
        action: form.wizard.busy ? null : function() { form.wizard.openLogin() }
    }
}
