import QtQuick
import Tolva.Screens

// A round button with its caption: teal when active, disabled unless tappable.
TolvaTappable {
    id: root
    Accessible.name: root.spokenLabel
    actionable: tappable
    // The ring goes round the round button, not round its caption.
    ownRing: false
    property url icon
    property string label
    // What a screen reader says, when the caption alone does not tell what the button does.
    property string spokenLabel: label
    // Read by the screen readers' interface (ItemStateAccessible).
    readonly property bool drawnDisabled: !tappable
    property bool active: false
    property bool compact: false
    readonly property real size: compact ? 64 : 96
    property bool tappable: true
    readonly property bool dark: TolvaTheme.current.isDark

    // As wide as the room it is given (its caption wraps there at large text sizes).
    width: parent ? Math.max(size, parent.width - 8) : Math.max(size, 120)
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 8
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.size
            height: root.size
            radius: root.size / 2
            color: root.active ? TolvaTheme.current.primary : root.pressed ? TolvaTheme.current.selectedFill : "transparent"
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
        }
        TolvaText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 3
            elide: Text.ElideRight
            textStyle: TolvaTheme.current.bodyMedium
            color: TolvaTheme.current.onSurface
            text: root.label
        }
    }
}
