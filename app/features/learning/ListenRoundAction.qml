import QtQuick
import Tolva.Screens

// A round button with its caption: teal when active, disabled unless tappable.
Column {
    id: root
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: root.spokenLabel
    Accessible.onPressAction: if (root.tappable) root.activated()
    Keys.onSpacePressed: if (root.tappable) root.activated()
    Keys.onReturnPressed: if (root.tappable) root.activated()
    property url icon
    property string label
    // What a screen reader says, when the caption alone does not tell what the button does.
    property string spokenLabel: label
    // Read by the screen readers' interface (ItemStateAccessible).
    readonly property bool drawnDisabled: !tappable
    signal activated()
    property bool active: false
    property bool compact: false
    readonly property real size: compact ? 64 : 96
    property bool tappable: true
    readonly property bool dark: TolvaTheme.current.isDark

    spacing: 8
    width: Math.max(size, 120)

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.size
        height: root.size
        radius: root.size / 2
        color: root.active ? TolvaTheme.current.primary : tap.pressed ? TolvaTheme.current.selectedFill : "transparent"
        border.color: TolvaTheme.current.primary
        border.width: 2.5
        Behavior on color { ColorAnimation { duration: 200 } }
        // Around the round button, not in the column: the column would lay the ring out as one
        // more row and its anchors would fight it.
        TolvaFocusRing { target: root; radius: root.size / 2 + gap + border.width }
        TolvaIcon {
            anchors.centerIn: parent
            asset: root.icon
            size: root.size / 2
            color: !root.tappable ? Qt.alpha(TolvaTheme.current.onSurface, 0.38)
                 : root.active ? TolvaTheme.current.onPrimary : TolvaTheme.current.accentInk
        }
        TapHandler {
            id: tap
            enabled: root.tappable
            onTapped: root.activated()
        }
    }
    TolvaText {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 2
        elide: Text.ElideRight
        textStyle: TolvaTheme.current.bodyMedium
        color: TolvaTheme.current.onSurface
        text: root.label
    }
}
