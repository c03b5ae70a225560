import QtQuick
import Tolva.Screens

// A link to an outside lookup service: its icon in a tinted circle, label over description,
// and an outward arrow.
TolvaTappable {
    id: root
    property var link: ({})
    signal tapped()

    readonly property TolvaThemeData theme: TolvaTheme.current
    width: parent ? parent.width : 360
    implicitHeight: Math.max(60, texts.implicitHeight + 20)
    onActivated: {
        TolvaHaptics.select()
        root.tapped()
    }
    ringRadius: 8
    Accessible.role: Accessible.Link
    Accessible.name: link.label || ""

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.theme.surface
        border.width: 1
        border.color: root.theme.outlineVariant
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: root.theme.onSurface
            opacity: root.pressed ? 0.06 : 0
        }
    }
    Rectangle {
        id: badge
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 20
        color: Qt.alpha(root.link.colour || root.theme.primary, 0.15)
        TolvaIcon {
            anchors.centerIn: parent
            asset: root.link.icon || ""
            size: 22
            color: root.link.colour || root.theme.accentText
            // The site's mark beside its name.
            decorative: true
        }
    }
    Column {
        id: texts
        anchors.left: badge.right
        anchors.leftMargin: 12
        anchors.right: arrow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        TolvaText {
            width: parent.width
            textStyle: root.theme.titleSmall
            color: root.theme.onSurface
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            text: root.link.label || ""
        }
        TolvaText {
            width: parent.width
            textStyle: root.theme.bodySmall
            color: root.theme.onSurfaceVariant
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.link.description || ""
        }
    }
    TolvaIcon {
        id: arrow
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        asset: "qrc:/assets/icons/open_external.svg"
        size: 20
        color: root.theme.onSurfaceVariant
    }
}
