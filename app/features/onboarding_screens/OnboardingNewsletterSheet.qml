import QtQuick
import Tolva.Screens

// Asked once per account form when the newsletter box is not ticked: closes with
// NewsletterActivate, NewsletterWithout, or nothing (the submission stops).
Item {
    id: root
    property var sheet: null
    // A screen reader names the sheet by it (TolvaBottomSheet).
    readonly property string title: Messages.texts.newsletterPopupTitle
    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitHeight: column.implicitHeight + 24
    width: parent ? parent.width : 390

    Column {
        id: column
        x: 24
        width: parent.width - 48
        spacing: 16
        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, 48)
            TolvaText {
                id: titleText
                objectName: "newsletterSheetTitle"
                anchors.left: parent.left
                anchors.right: close.left
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.headlineSmall
                text: Messages.texts.newsletterPopupTitle
            }
            TolvaIconButton {
                id: close
                objectName: "newsletterSheetClose"
                width: 48
                height: 48
                anchors.right: parent.right
                anchors.rightMargin: -12
                anchors.verticalCenter: parent.verticalCenter
                icon: "qrc:/assets/icons/close.svg"
                iconSize: 20
                label: Messages.texts.close
                onActivated: if (root.sheet) root.sheet.closeWith(null)
            }
        }
        Rectangle {
            width: parent.width
            height: consent.implicitHeight + 28
            radius: 16
            color: root.theme.accentChip
            TolvaText {
                id: consent
                x: 16
                width: parent.width - 32
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.titleSmall
                text: Messages.texts.newsletterConsent
            }
        }
        TolvaText {
            width: parent.width
            textStyle: root.theme.bodyMedium
            color: root.theme.onSurfaceVariant
            text: Messages.texts.newsletterPopupBody
        }
        TolvaButton {
            objectName: "newsletterActivate"
            width: parent.width
            variant: TolvaButtonVariant.Brand
            label: Messages.texts.newsletterPopupActivate
            action: function() { if (root.sheet) root.sheet.closeWith(OnboardingScreenModel.NewsletterActivate) }
        }
        TolvaButton {
            objectName: "newsletterContinueWithout"
            width: parent.width
            variant: TolvaButtonVariant.Text
            label: Messages.texts.newsletterPopupContinueWithout
            action: function() { if (root.sheet) root.sheet.closeWith(OnboardingScreenModel.NewsletterWithout) }
        }
    }
}
