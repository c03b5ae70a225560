import QtQuick
import Tolva.Screens

// The top of a language sheet: its title and, when the sheet may be closed, the close control.
Item {
    id: header
    property string title
    property string titleName
    property string closeName
    property bool closable: true
    signal closed()
    readonly property TolvaThemeData theme: TolvaTheme.current
    width: parent ? parent.width : 0
    height: Math.max(titleText.implicitHeight, 48) + 8
    TolvaText {
        id: titleText
        objectName: header.titleName
        anchors.left: parent.left
        anchors.right: closeButton.left
        anchors.leftMargin: 24
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        textStyle: header.theme.headlineSmall
        text: header.title
    }
    TolvaIconButton {
        id: closeButton
        objectName: header.closeName
        visible: header.closable
        width: visible ? 48 : 0
        height: 48
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        icon: "qrc:/assets/icons/close.svg"
        iconSize: 20
        label: Messages.texts.close
        onActivated: header.closed()
    }
}
