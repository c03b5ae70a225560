pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The consent screen ("/privacy"), first screen of a fresh installation: what may be measured,
// accepted or declined at once or chosen with switches. It never navigates itself: once a
// choice is saved the launch gate moves on. Empty while the tracking answer is pending.
Item {
    id: root
    objectName: "privacyScreen"
    property var page: ({})
    property string pageKey
    property alias model: privacyModel

    readonly property TolvaThemeData theme: TolvaTheme.current

    PrivacyScreenModel { id: privacyModel }
    // "Customize" goes with its row of buttons: the keyboard goes on to the first switch, which
    // a screen reader then says (it had nowhere to go, and nothing was said).
    readonly property bool customizing: privacyModel.customizing
    onCustomizingChanged: {
        if (customizing)
            Qt.callLater(() => switches.firstSwitch.forceActiveFocus(TolvaKeyboard.focusReason))
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    Flickable {
        id: scroller
        visible: privacyModel.ready
        anchors.fill: parent
        contentHeight: body.implicitHeight + 64
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            y: 40
            x: Math.max(24, (scroller.width - 560) / 2)
            width: Math.min(scroller.width - 48, 560)
            spacing: 16

            Rectangle {
                width: 64
                height: 64
                radius: 20
                color: TolvaTheme.current.selectedFill
                TolvaIcon {
                    anchors.centerIn: parent
                    asset: "qrc:/assets/icons/lock.svg"
                    size: 30
                    color: root.theme.accentText
                }
            }
            TolvaText {
                objectName: "privacyTitle"
                width: parent.width
                textStyle: root.theme.headlineMedium
                text: Messages.texts.privacyTitle
            }
            TolvaText {
                width: parent.width
                textStyle: root.theme.bodyLarge
                color: root.theme.onSurfaceVariant
                // Advertising is spoken of only where its choices are offered.
                text: privacyModel.trackingAllowed ? Messages.texts.privacyIntro : Messages.texts.privacyIntroStatistics
            }

            // Without a working choice: one paragraph per purpose.
            Repeater {
                model: privacyModel.customizing ? [] : (privacyModel.trackingAllowed
                        ? [[Messages.texts.privacyStatisticsTitle, Messages.texts.privacyStatisticsDesc],
                           [Messages.texts.privacyAdMeasurementTitle, Messages.texts.privacyAdMeasurementDesc],
                           [Messages.texts.privacyAdPersonalizationTitle, Messages.texts.privacyAdPersonalizationDesc]]
                        : [[Messages.texts.privacyStatisticsTitle, Messages.texts.privacyStatisticsDesc]])
                delegate: Column {
                    id: purpose
                    required property var modelData
                    width: body.width
                    spacing: 2
                    TolvaText {
                        width: parent.width
                        textStyle: root.theme.titleMedium
                        text: purpose.modelData[0]
                    }
                    TolvaText {
                        width: parent.width
                        textStyle: root.theme.bodyMedium
                        color: root.theme.onSurfaceVariant
                        text: purpose.modelData[1]
                    }
                }
            }

            // With a working choice: the switches.
            PrefCard {
                visible: privacyModel.customizing
                width: parent.width
                PrivacySwitches {
                    id: switches
                    objectName: "privacySwitches"
                    showAds: privacyModel.trackingAllowed
                    statistics: privacyModel.statistics
                    adMeasurement: privacyModel.adMeasurement
                    adPersonalization: privacyModel.adPersonalization
                    onFlagChanged: function(flag, value) { privacyModel.setFlag(flag, value) }
                }
            }

            TolvaText {
                width: parent.width
                textStyle: root.theme.bodySmall
                color: root.theme.onSurfaceVariant
                text: Messages.texts.privacyChangeLater
            }
            TolvaButton {
                objectName: "privacyPolicyButton"
                // The label lines up with the texts above, not the button's padding.
                x: -leftPadding
                variant: TolvaButtonVariant.Text
                compact: true
                label: Messages.texts.aboutLegalPrivacy
                action: function() { privacyModel.openPrivacyPolicy() }
            }

            Column {
                width: parent.width
                spacing: 12
                visible: !privacyModel.customizing
                TolvaButton {
                    objectName: "privacyAcceptAll"
                    width: parent.width
                    label: Messages.texts.privacyAcceptAll
                    action: function() { privacyModel.acceptAll() }
                }
                TolvaButton {
                    objectName: "privacyDeclineAll"
                    width: parent.width
                    variant: TolvaButtonVariant.Outlined
                    label: Messages.texts.privacyDeclineAll
                    action: function() { privacyModel.declineAll() }
                }
                TolvaButton {
                    objectName: "privacyCustomize"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: TolvaButtonVariant.Text
                    label: Messages.texts.privacyCustomize
                    action: function() { privacyModel.customize() }
                }
            }
            TolvaButton {
                objectName: "privacySave"
                visible: privacyModel.customizing
                width: parent.width
                label: Messages.texts.privacySave
                action: function() { privacyModel.saveCustom() }
            }
        }
    }
}
