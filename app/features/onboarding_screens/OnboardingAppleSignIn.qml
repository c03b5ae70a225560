import QtQuick

// The account pages' sign-in with the phone vendor's account, loaded by address; it takes no
// room while the platform does not offer it. `action` runs on a press; `busy` while the wizard
// works.
Loader {
    id: slot
    property var action: null
    property bool busy: false
    width: parent.width
    visible: status === Loader.Ready && (item as Item).visible
    height: visible ? implicitHeight : 0
    Component.onCompleted: setSource("qrc:/Tolva/Screens/features/account_screens/AppleSignInButton.qml", {
        onPressed: function() { slot.action() }
    })
    Binding { target: slot.item; property: "busy"; value: slot.busy; when: slot.status === Loader.Ready }
}
