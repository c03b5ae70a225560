import QtQuick
import Tolva.Screens

// The account screen ("/settings/account"): the signed-in account with a sync button and a
// change of account, or the sign-in form (outside identity, e-mail and password, forgotten
// password). The controller's error, or the last synchronisation's report, comes below.
Item {
    id: root
    objectName: "accountScreen"
    property var page: ({})
    property string pageKey
    property alias model: accountModel

    readonly property TolvaThemeData theme: TolvaTheme.current

    AccountScreenModel {
        id: accountModel
        onSignInFinished: function(offerToSave) { if (offerToSave) { passwordField.text = ""; syncPasswordField.text = "" } }
    }
    NavigationIntent { id: navigation }
    // Once signed in, the form (or the asked password) hides but keeps the keyboard, and what
    // the learner types would go to a field no longer shown: the sync button takes it.
    Connections {
        target: accountModel
        function onChanged() { Qt.callLater(root.moveTheKeyboardOffHiddenFields) }
    }
    function moveTheKeyboardOffHiddenFields() {
        const item = root.Window.activeFocusItem
        if (item && !item.visible && syncButton.visible)
            syncButton.forceActiveFocus()
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    TolvaAppBar {
        id: bar
        title: Messages.texts.account.trim()
        showBack: true
        onBack: navigation.back()
        TolvaAppBarAction {
            objectName: "accountHelp"
            icon: "qrc:/assets/icons/help.svg"
            tooltip: Messages.texts.help
            onTriggered: accountModel.openHelp()
        }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            y: 24
            x: Math.max(20, (scroller.width - 560) / 2)
            width: Math.min(scroller.width - 40, 560)
            spacing: 16

            // Signed in: the account card.
            TolvaShadowBox {
                objectName: "accountCard"
                visible: accountModel.signedIn
                width: parent.width
                height: cardColumn.implicitHeight + 32
                radius: 16
                color: root.theme.cardColor
                shadowColor: root.theme.cardShadow
                shadowBlur: 12
                shadowOffsetY: 2
                Row {
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 14
                    Rectangle {
                        width: 44
                        height: 44
                        radius: 22
                        color: TolvaTheme.current.selectedFill
                        anchors.verticalCenter: parent.verticalCenter
                        TolvaIcon {
                            anchors.centerIn: parent
                            asset: "qrc:/assets/icons/contact.svg"
                            size: 22
                            color: root.theme.accentText
                        }
                    }
                    Column {
                        id: cardColumn
                        width: parent.width - 58
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        TolvaText {
                            objectName: "accountEmail"
                            width: parent.width
                            textStyle: root.theme.titleMedium
                            // An address has no spaces: it breaks between its parts rather
                            // than be cut.
                            text: TolvaMarkup.breakableAddress(accountModel.shownEmail)
                            Accessible.name: accountModel.shownEmail
                        }
                        TolvaText {
                            objectName: "accountLastSync"
                            visible: text !== ""
                            width: parent.width
                            textStyle: root.theme.bodySmall
                            color: root.theme.onSurfaceVariant
                            text: accountModel.lastSyncText
                        }
                    }
                }
            }
            // Signed in on a device that does not remember the password, or whose password the
            // server refused (the error below says so): it is asked here.
            TolvaText {
                objectName: "accountPasswordNeeded"
                visible: accountModel.passwordNeeded && !accountModel.passwordRefused
                width: parent.width
                textStyle: root.theme.bodyMedium
                text: Messages.texts.accountPasswordNeeded
            }
            TolvaTextField {
                id: syncPasswordField
                objectName: "accountSyncPasswordField"
                visible: accountModel.passwordNeeded
                width: parent.width
                label: Messages.texts.accountPasswordHint
                input.echoMode: TextInput.Password
                input.passwordCharacter: "•"
                // Enter synchronises, as the button does.
                input.onAccepted: syncButton.trigger()
            }
            TolvaButton {
                id: syncButton
                objectName: "accountSyncButton"
                visible: accountModel.signedIn
                width: parent.width
                label: accountModel.loading ? Messages.texts.synchronizeInProgress : Messages.texts.startSyncBtn
                action: accountModel.loading ? null : function() {
                    if (accountModel.passwordNeeded)
                        accountModel.syncWithPassword(syncPasswordField.text)
                    else
                        accountModel.syncNow()
                }
            }
            TolvaButton {
                objectName: "accountChangeButton"
                visible: accountModel.signedIn
                anchors.horizontalCenter: parent.horizontalCenter
                variant: TolvaButtonVariant.Text
                label: Messages.texts.changeAccount
                action: accountModel.loading ? null : function() {
                    changeDialog.show().then(function(answer) {
                        if (answer === true && root.model) accountModel.startChanging()
                    })
                }
            }
            TolvaText {
                visible: accountModel.signedIn
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.bodySmall
                color: root.theme.onSurfaceVariant
                text: Messages.texts.changeAccountWarningMsg
            }

            // Not signed in, or changing: the sign-in form.
            Column {
                objectName: "accountSignInForm"
                visible: !accountModel.signedIn
                width: parent.width
                spacing: 16
                TolvaText {
                    width: parent.width
                    textStyle: root.theme.headlineSmall
                    text: Messages.texts.loginTitle
                }
                TolvaText {
                    width: parent.width
                    textStyle: root.theme.bodyMedium
                    color: root.theme.onSurfaceVariant
                    text: Messages.texts.accountRestoreDesc
                }
                AppleSignInButton {
                    width: parent.width
                    busy: accountModel.appleBusy
                    error: accountModel.appleError
                    pressable: !accountModel.loading && !accountModel.appleBusy
                    onActivated: accountModel.signInWithApple()
                }
                TolvaTextField {
                    id: emailField
                    objectName: "accountEmailField"
                    width: parent.width
                    label: Messages.texts.emailLabel
                    input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                    input.onAccepted: passwordField.input.forceActiveFocus()
                }
                TolvaTextField {
                    id: passwordField
                    objectName: "accountPasswordField"
                    width: parent.width
                    label: Messages.texts.accountPasswordHint
                    input.echoMode: TextInput.Password
                    input.passwordCharacter: "•"
                    // Enter signs in, as the button does.
                    input.onAccepted: connectButton.trigger()
                }
                TolvaButton {
                    objectName: "accountForgotPassword"
                    anchors.right: parent.right
                    // The label ends where the fields end, not at the button's padding.
                    anchors.rightMargin: -rightPadding
                    variant: TolvaButtonVariant.Text
                    compact: true
                    label: Messages.texts.forgotPwdAction
                    action: function() { resetDialog.showFor(emailField.text) }
                }
                TolvaButton {
                    id: connectButton
                    objectName: "accountConnectButton"
                    width: parent.width
                    label: accountModel.loading ? Messages.texts.synchronizeInProgress : Messages.texts.accountConnectRestore
                    action: accountModel.loading ? null : function() { accountModel.signIn(emailField.text, passwordField.text) }
                }
            }

            TolvaFormError {
                objectName: "accountError"
                width: parent.width
                text: accountModel.errorText
            }
            TolvaShadowBox {
                objectName: "accountSyncReport"
                visible: accountModel.reportText !== ""
                width: parent.width
                height: reportText.implicitHeight + 28
                radius: 16
                color: root.theme.cardColor
                shadowColor: root.theme.cardShadow
                shadowBlur: 12
                shadowOffsetY: 2
                Row {
                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    TolvaIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        asset: "qrc:/assets/icons/check_circle.svg"
                        size: 22
                        color: root.theme.accentText
                    }
                    TolvaText {
                        id: reportText
                        objectName: "accountSyncReportText"
                        width: parent.width - 34
                        anchors.verticalCenter: parent.verticalCenter
                        textStyle: root.theme.bodyMedium
                        text: accountModel.reportText
                        // Said at once: the keyboard stays on the button that was pressed.
                        onTextChanged: reportNotice.say(reportText.text)
                    }
                }
                TolvaScreenReaderNotice { id: reportNotice }
            }
            SyncProgressView { width: parent.width }
        }
    }

    TolvaDialog {
        id: changeDialog
        objectName: "changeAccountDialog"
        title: Messages.texts.changeAccount
        content: Messages.texts.changeAccountWarningMsg
        confirmLabel: Messages.texts.yes
        cancelLabel: Messages.texts.cancel
    }
    PasswordResetDialog { id: resetDialog }
}
