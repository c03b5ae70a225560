import QtQuick
import Tolva.Screens

// A stadium with a teal border around an icon and its label (on two lines when one does not
// fit, at large text sizes); filled teal while active.
TolvaTappable {
    id: root
    Accessible.name: root.label
    ringRadius: height / 2 + 4
    property url icon
    property string label
    property bool active: false
    // The pill never grows wider than this; the label wraps, then is cut with an ellipsis.
    property real maxWidth: 100000
    readonly property bool dark: TolvaTheme.current.isDark
    readonly property color ink: active ? TolvaTheme.current.onPrimary : TolvaTheme.current.accentInk

    implicitWidth: Math.min(row.implicitWidth + 32, maxWidth)
    implicitHeight: Math.max(row.implicitHeight, 20) + 24
    Rectangle {
        anchors.fill: parent
        radius: Math.min(height / 2, 24)
        border.width: 2
        border.color: TolvaTheme.current.primary
        color: root.active ? TolvaTheme.current.primary : "transparent"
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        TolvaIcon { id: glyph; asset: root.icon; size: 20; color: root.ink; anchors.verticalCenter: parent.verticalCenter }
        TolvaText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.maxWidth - 32 - glyph.width - 8)
            text: root.label
            color: root.ink
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 2
        }
    }
}
