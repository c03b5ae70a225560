import QtQuick
import Tolva.Screens

// The learning certificate ("/settings/certificate", "/certificate"): the connect card without
// an account, the name form until a name is kept, then the preview and e-mail buttons.
Item {
    id: root
    objectName: "certificateScreen"
    property var page: ({})
    property string pageKey
    property alias model: certificate

    readonly property var theme: TolvaTheme.current
    readonly property real contentWidth: Math.min(width, 640)

    CertificateScreenModel {
        id: certificate
        onConfirmRequested: function(title, text, yes, cancel, question) {
            const answering = TolvaModal.showDialog(root, {title: title, content: text, confirmLabel: yes, cancelLabel: cancel})
            if (answering)
                answering.then(function(answer) { certificate.answerConfirm(answer === true, question) })
            else
                certificate.answerConfirm(false, question) // no dialog could be shown: nothing may wait for it
        }
        onMessageRequested: function(title, text, closeLabel) {
            TolvaModal.showDialog(root, {title: title, content: text, confirmLabel: closeLabel})
        }
        onSnackRequested: function(text, ms) { snack.show(text, ms) }
    }

    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: Messages.texts.learningCertificate
        showBack: true
        onBack: navigation.back()
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        contentHeight: list.implicitHeight + 40
        Column {
            id: list
            x: (scroller.width - root.contentWidth) / 2 + 16
            y: 16
            width: root.contentWidth - 32
            spacing: 16

            TolvaText {
                width: parent.width
                textStyle: root.theme.bodyLarge
                color: root.theme.onSurface
                text: Messages.texts.certificateIntro
            }
            TolvaSpinner { visible: certificate.phase === "loading"; anchors.horizontalCenter: parent.horizontalCenter }

            PrefCard {
                visible: certificate.phase === "connect"
                width: list.width
                Column {
                    x: 16
                    width: parent.width - 32
                    topPadding: 12
                    bottomPadding: 12
                    spacing: 12
                    TolvaText {
                        width: parent.width
                        textStyle: root.theme.bodyMedium
                        color: root.theme.onSurface
                        text: Messages.texts.certificateNeedsAccount
                    }
                    TolvaButton {
                        objectName: "certificateConnectButton"
                        width: parent.width
                        label: Messages.texts.accountConnectRestore
                        action: function() { certificate.connectAccount() }
                    }
                }
            }

            Column {
                visible: certificate.phase === "form"
                width: list.width
                spacing: 12
                TolvaTextField {
                    id: nameField
                    objectName: "certificateNameField"
                    width: parent.width
                    label: Messages.texts.provideFullNameMsg
                }
                TolvaButton {
                    objectName: "certificateSaveButton"
                    width: parent.width
                    label: Messages.texts.save
                    action: function() { certificate.saveName(nameField.text) }
                }
            }

            Column {
                visible: certificate.phase === "ready"
                width: list.width
                spacing: 12
                PrefCard {
                    width: parent.width
                    PrefTile {
                        objectName: "certificateNameTile"
                        icon: "qrc:/assets/icons/person.svg"
                        chevron: false
                        title: certificate.savedName
                    }
                }
                TolvaButton {
                    objectName: "certificatePreviewButton"
                    width: parent.width
                    variant: TolvaButtonVariant.Outlined
                    label: Messages.texts.previewCertificate
                    action: certificate.busy ? null : function() { certificate.preview() }
                }
                TolvaButton {
                    objectName: "certificateEmailButton"
                    width: parent.width
                    label: Messages.texts.emailCertificate
                    isLoading: certificate.busy
                    action: certificate.busy ? null : function() { certificate.email() }
                }
            }
        }
    }

    TolvaSnackBar { id: snack; objectName: "certificateSnack" }
}
