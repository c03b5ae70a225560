import QtQuick
import Tolva.Screens

// A list row with an optional leading picture or icon, a title, a subtitle and a chevron.
TolvaTappable {
    id: root
    property string title
    property string subtitle
    property url image
    property url icon
    property bool chevron: true
    property bool roundImage: true
    readonly property TolvaThemeData theme: TolvaTheme.current

    width: parent ? parent.width : 360
    implicitHeight: Math.max(56, texts.implicitHeight + 24)
    onActivated: TolvaHaptics.select()
    ringRadius: 14
    // The row's texts, said as its name.
    Accessible.name: TolvaMarkup.spokenList([title, subtitle])

    Rectangle { anchors.fill: parent; radius: 14; color: root.pressed ? root.theme.surfaceContainerHighest : "transparent" }
    Item {
        id: lead
        x: 16
        width: String(root.image) !== "" || String(root.icon) !== "" ? 26 : 0
        height: 26
        anchors.verticalCenter: parent.verticalCenter
        Image {
            anchors.fill: parent
            visible: String(root.image) !== ""
            source: root.image
            sourceSize.width: 78
            sourceSize.height: 78
            fillMode: Image.PreserveAspectCrop
            layer.enabled: root.roundImage
        }
        TolvaIcon {
            anchors.centerIn: parent
            visible: String(root.icon) !== ""
            asset: root.icon
            size: 24
            color: root.theme.accentText
        }
    }
    Column {
        id: texts
        anchors.left: lead.right
        anchors.leftMargin: lead.width > 0 ? 14 : 0
        anchors.right: arrow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        TolvaText { Accessible.ignored: true; width: parent.width; textStyle: root.theme.titleSmall; color: root.theme.onSurface; text: root.title }
        TolvaText {
            Accessible.ignored: true
            width: parent.width
            visible: root.subtitle !== ""
            textStyle: root.theme.bodySmall
            color: root.theme.onSurfaceVariant
            text: root.subtitle
        }
    }
    TolvaChevron {
        id: arrow
        visible: root.chevron
    }
}
