import QtQuick
import Tolva

// Stands for a screen that is not available yet: names its location.
Item {
    id: root
    property string location
    property string screen
    readonly property TolvaThemeData theme: TolvaTheme.current

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16
        TolvaIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            asset: TolvaIcons.pending
            size: 48
            color: root.theme.onSurfaceVariant
        }
        TolvaText {
            objectName: "pendingLocation"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: root.theme.titleMedium
            color: root.theme.onSurfaceVariant
            wrapMode: Text.WrapAnywhere
            text: root.location
        }
    }
}
