import QtQuick
import Tolva.Screens

// The outside-identity button, its error and the "or" separator above a form.
// A press emits `activated` while `pressable`; `busy` shows a placeholder of the button's size;
// `error`: a text shown under it ("" for none). A loader that makes it from its file may hand
// a function as `onPressed` instead: it then runs on each activation.
Column {
    id: root
    objectName: "appleSignInButton"
    signal activated()
    property var onPressed: null
    property bool pressable: typeof onPressed === "function"
    property bool busy: false
    property string error: ""

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool actionable: pressable && !busy
    // The divider colour is the light page's own colour: on the page the lines need the outline.
    readonly property color separatorColor: theme.isDark ? theme.divider : theme.outline
    width: parent ? parent.width : 320
    spacing: 12
    // Offered only where the platform has the identity service.
    visible: availability.available

    AppleSignInAvailability { id: availability }
    Component.onCompleted: if (typeof onPressed === "function") activated.connect(onPressed)

    Item {
        width: parent.width
        height: 50
        Rectangle {
            objectName: "appleSignInPlaceholder"
            anchors.fill: parent
            visible: root.busy
            radius: 12
            color: root.theme.vendorSignInBusy
            TolvaSpinner {
                anchors.centerIn: parent
                size: 22
                strokeWidth: 2.5
                color: root.theme.onSurfaceVariant
            }
        }
        TolvaTappable {
            id: face
            objectName: "appleSignInFace"
            anchors.fill: parent
            visible: !root.busy
            opacity: root.actionable ? 1 : 0.45
            actionable: root.actionable
            onActivated: {
                TolvaHaptics.select()
                root.activated()
            }
            Accessible.name: Messages.texts.loginWithApple
            ringRadius: 14
            Rectangle {
                anchors.fill: parent
                radius: 12
                // Black style; in the dark theme a thin border keeps it apart from the page.
                color: face.pressed ? root.theme.vendorSignInPressed : root.theme.vendorSignInBackground
                border.width: root.theme.isDark ? 1 : 0
                border.color: root.theme.vendorSignInBorder
            }
            Row {
                anchors.centerIn: parent
                spacing: 8
                TolvaIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    asset: "qrc:/assets/icons/contact.svg"
                    size: 20
                    color: root.theme.vendorSignInForeground
                }
                TolvaText {
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: root.theme.titleMedium
                    color: root.theme.vendorSignInForeground
                    text: Messages.texts.loginWithApple
                }
            }
        }
    }
    TolvaFormError {
        objectName: "appleSignInError"
        width: parent.width
        font.pixelSize: 14
        text: root.error
    }
    Row {
        width: parent.width
        spacing: 0
        readonly property real side: (width - orText.width) / 2
        Rectangle { width: parent.side; height: 1; anchors.verticalCenter: parent.verticalCenter; color: root.separatorColor }
        TolvaText {
            id: orText
            leftPadding: 12
            rightPadding: 12
            textStyle: root.theme.bodyMedium
            color: root.theme.onSurfaceVariant
            text: Messages.texts.accountOr.trim()
        }
        Rectangle { width: parent.side; height: 1; anchors.verticalCenter: parent.verticalCenter; color: root.separatorColor }
    }
}
