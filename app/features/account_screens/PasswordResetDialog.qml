import QtQuick
import QtQuick.Controls.Basic
import Tolva.Screens

// The password-reset dialog: `showFor(email)` opens it with that address (trimmed) and
// returns a promise settled when it closes. Once the e-mail is sent it only shows the message
// and a close button.
TolvaDialog {
    id: dialog
    objectName: "passwordResetDialog"
    title: Messages.texts.passwordResetTitle
    closePolicy: resetModel.busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)

    function showFor(email) {
        emailField.text = resetModel.initialEmail(email || "")
        return show()
    }

    PasswordResetDialogModel { id: resetModel }

    contentWidget: Column {
        spacing: 12
        TolvaText {
            objectName: "passwordResetText"
            width: parent.width
            textStyle: dialog.theme.dialogContent
            text: resetModel.message !== "" ? resetModel.message : Messages.texts.passwordResetHeader
        }
        TolvaTextField {
            id: emailField
            objectName: "passwordResetEmail"
            visible: resetModel.message === ""
            width: parent.width
            label: Messages.texts.emailLabel
            input.inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            input.onAccepted: if (!resetModel.busy) resetModel.submit(emailField.text)
        }
        TolvaFormError {
            objectName: "passwordResetError"
            visible: text !== "" && resetModel.message === ""
            width: parent.width
            text: resetModel.errorText
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TolvaButton {
                objectName: "passwordResetClose"
                visible: resetModel.message !== ""
                variant: TolvaButtonVariant.Text
                compact: true
                label: Messages.texts.close
                action: function() { dialog._finish(true) }
            }
            TolvaButton {
                objectName: "passwordResetCancel"
                visible: resetModel.message === ""
                variant: TolvaButtonVariant.Text
                compact: true
                label: Messages.texts.cancel
                action: resetModel.busy ? null : function() { dialog._finish(false) }
            }
            TolvaButton {
                objectName: "passwordResetSend"
                visible: resetModel.message === ""
                // A filled button takes its parent's width: in a Row that width is its own.
                width: implicitWidth
                compact: true
                label: Messages.texts.send
                isLoading: resetModel.busy
                action: resetModel.busy ? null : function() { resetModel.submit(emailField.text) }
            }
        }
    }
}
