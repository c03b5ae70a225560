import QtQuick
import Tolva

// Shown when the boot fails: what happened, and a button that runs the boot again. Its texts
// follow the device's language, not the application's tables, which may be what failed. When
// the course database is damaged it also offers to start again with an empty course (texts
// from the compiled-in message tables, in the device's language).
Rectangle {
    id: root
    color: TolvaTheme.light.surface
    property string title: Boot.errorTitle
    property string errorText: Boot.errorText
    property string retryLabel: Boot.retryLabel
    property bool canStartOver: Boot.canStartOver
    property string startOverLabel: Boot.startOverLabel
    property string startOverNote: Boot.startOverNote

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 420)
        spacing: 0

        TolvaIcon {
            asset: TolvaIcons.errorOutline
            size: 56
            color: TolvaTheme.light.error
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Item { width: 1; height: 16 }
        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: 18
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: TolvaTheme.light.onSurface
        }
        Item { width: 1; height: 8 }
        Text {
            width: parent.width
            text: root.errorText
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: 12
            color: TolvaTheme.light.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
        }
        Item { width: 1; height: 24 }
        TolvaButton {
            objectName: "bootRetryButton"
            label: root.retryLabel
            anchors.horizontalCenter: parent.horizontalCenter
            action: function() { Boot.retry() }
        }
        Item { width: 1; height: 32; visible: root.canStartOver }
        Text {
            objectName: "bootStartOverNote"
            visible: root.canStartOver
            width: parent.width
            text: root.startOverNote
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.pixelSize: 12
            color: TolvaTheme.light.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 12; visible: root.canStartOver }
        TolvaButton {
            objectName: "bootStartOverButton"
            visible: root.canStartOver
            label: root.startOverLabel
            variant: TolvaButtonVariant.Outlined
            anchors.horizontalCenter: parent.horizontalCenter
            action: function() { Boot.startOver() }
        }
    }
}
