import QtQuick
import Tolva.Screens

// One card of the learning stack: its text and, when ticked, its translation; a tap ticks or
// unticks it.
TolvaTappable {
    id: root
    onActivated: {
        TolvaHaptics.select()
        root.toggled()
    }
    Accessible.role: Accessible.CheckBox
    Accessible.name: root.original + ", " + root.translation
    Accessible.checked: root.selected
    ringRadius: 10
    property string original
    property string translation
    property bool selected: true
    signal toggled()

    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitHeight: Math.max(64, texts.implicitHeight + 24)
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.selected ? root.theme.surface : root.theme.subtleFill
        border.width: root.selected ? 1.5 : 1
        border.color: root.selected ? root.theme.primary : root.theme.outlineVariant
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    Column {
        id: texts
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - x - 16 - 24 - 12
        spacing: 2
        TolvaText {
            width: parent.width
            textStyle: root.theme.titleMedium
            font.weight: 700
            color: root.selected ? root.theme.onSurface : root.theme.onSurfaceVariant
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.original
        }
        TolvaText {
            width: parent.width
            textStyle: root.theme.bodyMedium
            font.italic: !root.selected
            color: root.theme.onSurfaceVariant
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.selected ? root.translation : Messages.texts.noLearnCard
        }
    }
    TolvaIcon {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        asset: root.selected ? "qrc:/assets/icons/check_circle.svg" : "qrc:/assets/icons/circle_outline.svg"
        size: 24
        color: root.selected ? root.theme.accentText : root.theme.strokeMuted
    }
}
