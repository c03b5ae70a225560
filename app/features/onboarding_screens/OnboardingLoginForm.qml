import QtQuick
import Tolva.Screens

// The account page's sign-in view; while a synchronisation runs, its progress instead.
Item {
    id: login
    objectName: "onboardingLoginForm"
    property OnboardingScreenModel wizard
    readonly property TolvaThemeData theme: TolvaTheme.current
    // What the keyboard goes to when the view comes.
    readonly property Item mainAction: login.wizard.syncRunning ? null : signIn

    Loader {
        objectName: "onboardingSyncProgress"
        anchors.fill: parent
        active: login.wizard.syncRunning
        source: "qrc:/Tolva/Screens/features/account_screens/SyncProgressView.qml"
    }

    OnboardingPage {
        anchors.fill: parent
        visible: !login.wizard.syncRunning

        TolvaCoach {
            message: login.wizard.accountExisted ? Messages.texts.accountAlreadyExistsSignIn : Messages.texts.loginInlineCoachMsg
            avatarAsset: login.wizard.languageCoach
        }
        OnboardingAppleSignIn {
            objectName: "onboardingLoginAppleButton"
            action: () => login.wizard.signInWithAppleFromLogin()
            busy: login.wizard.busy
        }
        TolvaTextField {
            id: email
            objectName: "onboardingLoginEmail"
            label: Messages.texts.accountEmailHint
            text: login.wizard.prefilledEmail
            input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            input.onAccepted: password.input.forceActiveFocus()
        }
        TolvaTextField {
            id: password
            objectName: "onboardingLoginPassword"
            label: Messages.texts.accountPasswordHint
            text: login.wizard.prefilledPassword
            input.echoMode: TextInput.Password
            input.passwordCharacter: "•"
            input.inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            input.onAccepted: login.wizard.submitLogin(email.text, password.text)
        }
        TolvaFormError {
            objectName: "onboardingLoginError"
            width: parent.width
            text: login.wizard.errorText
        }
        Item {
            width: parent.width
            height: forgot.height
            TolvaButton {
                id: forgot
                objectName: "onboardingForgotPassword"
                anchors.right: parent.right
                variant: TolvaButtonVariant.Text
                compact: true
                label: Messages.texts.forgotPwdAction
                action: function() { login.wizard.openPasswordReset(email.text) }
            }
        }
        TolvaButton {
            id: signIn
            objectName: "onboardingSignIn"
            width: parent.width
            variant: TolvaButtonVariant.Brand
            label: Messages.texts.signInCta
            isLoading: login.wizard.busy
            action: function() { login.wizard.submitLogin(email.text, password.text) }
        }
    }
}
