import QtQuick
import Tolva

// A location that matches no screen: names it and leads home.
Item {
    id: root
    property string location
    readonly property TolvaThemeData theme: TolvaTheme.current

    NavigationIntent { id: navigation }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16
        TolvaIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            asset: TolvaIcons.errorOutline
            size: 48
            color: root.theme.error
        }
        TolvaText {
            objectName: "notFoundLocation"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: root.theme.titleMedium
            // One line whatever its length: a long location loses its middle, keeping where
            // it starts and how it ends.
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideMiddle
            text: root.location
        }
        TolvaButton {
            anchors.horizontalCenter: parent.horizontalCenter
            label: Messages.texts.menuHome
            action: function() { navigation.go("/") }
        }
    }
}
