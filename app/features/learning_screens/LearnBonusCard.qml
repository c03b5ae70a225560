import QtQuick
import Tolva.Screens

// The bonus a session unlocked: a shaking gift, its title and subtitle, and a chevron; a tap
// opens it.
TolvaTappable {
    id: root
    Accessible.name: root.title
    ringRadius: 14
    objectName: "bonusCard"
    property string title
    property string subtitle
    readonly property bool dark: TolvaTheme.current.isDark
    readonly property color mutedInk: TolvaTheme.current.onSurfaceVariant

    implicitHeight: Math.max(texts.implicitHeight, 32) + 32
    TolvaShadowBox {
        anchors.fill: parent
        radius: 12
        color: TolvaTheme.current.surface
        shadowColor: TolvaTheme.current.cardShadow
        shadowOffsetY: 1
        shadowBlur: 3
    }

    // Five runs of three swings each, one after the other.
    property real shake
    readonly property real swing: Math.sin(6 * Math.PI * shake)
    SequentialAnimation on shake {
        running: root.visible
        loops: 5
        NumberAnimation { from: 0; to: 1; duration: 800 }
    }

    Row {
        x: 16
        width: parent.width - 32
        anchors.verticalCenter: parent.verticalCenter
        spacing: 16
        TolvaIcon {
            asset: "qrc:/assets/icons/gift.svg"
            size: 32
            color: TolvaTheme.yellow
            decorative: true
            anchors.verticalCenter: parent.verticalCenter
            transform: [
                Rotation { origin.x: 16; origin.y: 16; angle: root.swing * 0.06 * 180 / Math.PI },
                Translate { x: root.swing * 2.5 }
            ]
        }
        Column {
            id: texts
            width: parent.width - 32 - 16 - 16 - 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            TolvaText {
                width: parent.width
                textStyle: TolvaTheme.current.titleMedium
                font.weight: Font.Bold
                color: TolvaTheme.current.accentInk
                text: root.title
            }
            TolvaText {
                visible: root.subtitle !== ""
                width: parent.width
                color: root.mutedInk
                text: root.subtitle
            }
        }
        TolvaIcon {
            asset: TolvaIcons.chevronForward
            size: 20
            color: root.mutedInk
            mirrored: Application.layoutDirection === Qt.RightToLeft
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
