import QtQuick
import Tolva.Core

// The yellow banner that opens the chat assistant.
TolvaTappable {
    id: root
    property string subtitle
    property bool compact: false
    signal tapped()

    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitWidth: 320
    implicitHeight: row.implicitHeight + (compact ? 24 : 32)
    width: parent ? parent.width : implicitWidth
    onActivated: {
        TolvaHaptics.select()
        root.tapped()
    }
    ringRadius: 12
    // The banner's texts, said as its name.
    Accessible.name: TolvaMarkup.spokenList([title.text, subtitle])

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: TolvaTheme.yellow
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: TolvaTheme.deepViolet
            opacity: root.pressed ? 0.08 : 0
        }
    }

    Row {
        id: row
        x: 16
        y: root.compact ? 12 : 16
        width: root.width - 32
        spacing: 12

        TolvaIcon {
            y: root.compact ? Math.max(0, (row.height - height) / 2) : 0
            asset: TolvaIcons.chatAssistant
            size: 22
            color: TolvaTheme.deepViolet
        }
        Column {
            id: column
            width: row.width - 22 - 28 - 2 * row.spacing
            y: root.compact ? Math.max(0, (row.height - height) / 2) : 0
            spacing: 2
            TolvaText {
                id: title
                Accessible.ignored: true
                width: parent.width
                textStyle: root.theme.titleSmall
                font.weight: 800
                color: TolvaTheme.deepViolet
                text: Messages.texts.productChatName
            }
            TolvaText {
                Accessible.ignored: true
                width: parent.width
                textStyle: root.theme.bodySmall
                color: TolvaTheme.deepViolet
                text: root.subtitle
                maximumLineCount: root.compact ? 1 : 1000
                elide: root.compact ? Text.ElideRight : Text.ElideNone
            }
        }
        Rectangle {
            y: root.compact ? Math.max(0, (row.height - height) / 2) : 0
            width: 28
            height: 28
            radius: 14
            color: TolvaTheme.light.surface
            TolvaIcon {
                anchors.centerIn: parent
                asset: TolvaIcons.chevronForward
                size: 20
                color: TolvaTheme.deepViolet
                mirrored: Application.layoutDirection === Qt.RightToLeft
            }
        }
    }
}
