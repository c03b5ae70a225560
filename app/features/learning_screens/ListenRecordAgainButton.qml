import QtQuick
import Tolva.Screens

// "Record again", under the front's round buttons once a take exists.
TolvaTappable {
    id: root
    Accessible.name: Messages.texts.recordAgain
    ringRadius: 12
    objectName: "recordAgainButton"
    readonly property bool dark: TolvaTheme.current.isDark
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        radius: 24
        color: root.pressed ? TolvaTheme.current.selectedFill : "transparent"
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        Rectangle {
            width: 40; height: 40; radius: 20
            color: "transparent"
            border.color: TolvaTheme.current.primary
            border.width: 2
            TolvaIcon {
                anchors.centerIn: parent
                asset: "qrc:/assets/icons/mic.svg"
                size: 20
                color: TolvaTheme.current.accentInk
            }
        }
        TolvaText {
            anchors.verticalCenter: parent.verticalCenter
            textStyle: TolvaTheme.current.bodyMedium
            color: TolvaTheme.current.onSurface
            wrapMode: Text.NoWrap
            text: Messages.texts.recordAgain
        }
    }
}
