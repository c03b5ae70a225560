import QtQuick
import Tolva.Screens

// The reminder question: the coach, a picture of the system's permission prompt with its
// "allow" answer circled (on a platform that asks), and the two answers.
OnboardingPage {
    id: view
    objectName: "onboardingNotifications"
    property OnboardingScreenModel wizard
    readonly property TolvaThemeData theme: TolvaTheme.current

    TolvaCoach { message: Messages.texts.notifPageCoachMsg; avatarAsset: view.wizard.languageCoach }
    TolvaText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        textStyle: view.theme.bodyLarge
        color: view.theme.onSurfaceVariant
        text: Messages.texts.notifPageSubtitle
    }
    Item {
        visible: view.wizard.permissionPromptShown
        width: parent.width
        height: visible ? prompt.height + 40 : 0
        TolvaShadowBox {
            id: prompt
            objectName: "onboardingNotifMock"
            width: Math.min(parent.width - 24, 320)
            height: promptColumn.implicitHeight + answers.height + 24
            anchors.horizontalCenter: parent.horizontalCenter
            y: 16
            radius: 18
            color: view.theme.promptBackground
            shadowColor: view.theme.raisedShadow
            shadowOffsetY: 6
            shadowBlur: 20
            Column {
                id: promptColumn
                x: 16
                y: 18
                width: parent.width - 32
                spacing: 6
                TolvaText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textStyle: view.theme.titleSmall
                    text: Messages.texts.notifPageMockTitle
                }
                TolvaText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    textStyle: view.theme.bodySmall
                    color: view.theme.onSurfaceVariant
                    text: Messages.texts.notifPageMockBody
                }
            }
            Row {
                id: answers
                anchors.bottom: parent.bottom
                width: parent.width
                height: 48
                Rectangle { width: parent.width; height: 1; color: view.theme.outlineVariant; parent: answers.parent; y: answers.y }
                TolvaText {
                    width: parent.width / 2
                    height: parent.height
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    textStyle: view.theme.bodyMedium
                    color: view.theme.onSurfaceVariant
                    text: Messages.texts.notifPageMockDeny
                }
                Item {
                    width: parent.width / 2
                    height: parent.height
                    TolvaText {
                        id: allow
                        anchors.centerIn: parent
                        textStyle: view.theme.titleSmall
                        color: view.theme.promptAccent
                        text: Messages.texts.notifPageMockAllow
                    }
                    Image {
                        anchors.centerIn: allow
                        width: Math.max(allow.width + 36, 96)
                        height: 44
                        source: "qrc:/assets/illustrations/notif_highlight_circle.png"
                        sourceSize.width: 280
                        sourceSize.height: 156
                        fillMode: Image.Stretch
                        smooth: true
                    }
                    Image {
                        x: allow.x + allow.width + 8
                        y: -14
                        width: 28
                        height: 28
                        source: "qrc:/assets/illustrations/notif_sparkles.png"
                        sourceSize.width: 96
                        sourceSize.height: 96
                        smooth: true
                    }
                }
            }
        }
    }
    footer: [
    TolvaButton {
        objectName: "onboardingNotifContinue"
        width: parent.width
        variant: TolvaButtonVariant.Brand
        label: Messages.texts.notifPageContinue
        isLoading: view.wizard.busy
        action: function() { view.wizard.answerNotifications(true) }
    },
    TolvaButton {
        objectName: "onboardingNotifLater"
        width: parent.width
        variant: TolvaButtonVariant.Text
        label: Messages.texts.notifPageLater
        action: view.wizard.busy ? null : function() { view.wizard.answerNotifications(false) }
    }
    ]
}
