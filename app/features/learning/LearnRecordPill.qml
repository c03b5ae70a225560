import QtQuick
import Tolva.Screens

// A stadium with a teal border around an icon and a one-line label; filled teal while active.
Rectangle {
    id: root
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.onPressAction: root.activated()
    Keys.onSpacePressed: root.activated()
    Keys.onReturnPressed: root.activated()
    TolvaFocusRing { radius: height / 2 + 4 }
    property url icon
    property string label
    property bool active: false
    signal activated()
    // The pill never grows wider than this; the label is cut with an ellipsis.
    property real maxWidth: 100000
    readonly property bool dark: TolvaTheme.current.isDark
    readonly property color ink: active ? TolvaTheme.current.onPrimary : TolvaTheme.current.accentInk

    implicitWidth: Math.min(row.implicitWidth + 32, maxWidth)
    implicitHeight: Math.max(row.implicitHeight, 20) + 24
    radius: height / 2
    border.width: 2
    border.color: TolvaTheme.current.primary
    color: active ? TolvaTheme.current.primary : "transparent"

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
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    TapHandler { onTapped: root.activated() }
}
