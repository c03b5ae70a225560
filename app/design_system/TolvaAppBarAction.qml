import QtQuick
import Tolva.Core

// An icon button of the app bar, with its tooltip as accessible name.
TolvaTappable {
    id: root
    property url icon
    property string tooltip
    signal triggered()
    width: 48
    height: 48
    Accessible.name: tooltip
    ringRadius: width / 2
    ringGap: -2
    onActivated: {
        TolvaHaptics.select()
        root.triggered()
    }
    TolvaIcon {
        anchors.centerIn: parent
        asset: root.icon
        size: 24
        color: TolvaTheme.current.appBarForeground
    }
}
