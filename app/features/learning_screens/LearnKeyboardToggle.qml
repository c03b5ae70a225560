import QtQuick
import Tolva.Screens

// Opens or closes the exercise keyboard of a flashcard's front.
TolvaTappable {
    id: root
    Accessible.name: Messages.texts.writingKeyboardAction
    // A toggle: a screen reader says whether the keyboard is open.
    Accessible.checkable: true
    Accessible.checked: root.open
    ringRadius: 12
    objectName: "keyboardToggle"
    property bool open: false
    implicitWidth: 42
    implicitHeight: 42
    TolvaIcon {
        anchors.centerIn: parent
        asset: root.open ? "qrc:/assets/icons/close_keyboard.svg" : "qrc:/assets/icons/develop_keyboard.svg"
        size: 26
        color: TolvaTheme.current.accentInk
    }
}
