import QtQuick
import Tolva
import Tolva.Models

// An icon button of the app bar, with its tooltip as accessible name.
Item {
    id: root
    property url icon
    property string tooltip
    signal triggered()
    width: 48
    height: 48
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    TolvaIcon {
        anchors.centerIn: parent
        asset: root.icon
        size: 24
        color: TolvaTheme.current.appBarForeground
    }
    TapHandler {
        onTapped: {
            TolvaHaptics.select()
            root.triggered()
        }
    }
}
