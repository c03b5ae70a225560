import QtQuick
import Tolva.Core

// The look of a settings switch: the track and its thumb for `checked`. It takes no taps; the
// row around it does.
Rectangle {
    id: root
    property bool checked: false
    readonly property TolvaThemeData theme: TolvaTheme.current
    width: 52
    height: 32
    radius: 16
    color: root.checked ? root.theme.switchTrackOn : root.theme.switchTrackOff
    border.width: 2
    border.color: root.checked ? root.theme.switchOutlineOn : root.theme.switchOutlineOff
    Rectangle {
        width: root.checked ? 24 : 16
        height: width
        radius: width / 2
        anchors.verticalCenter: parent.verticalCenter
        x: root.checked ? parent.width - width - 4 : 8
        color: root.checked ? root.theme.switchThumbOn : root.theme.switchThumbOff
        Behavior on x { NumberAnimation { duration: 120 } }
    }
}
