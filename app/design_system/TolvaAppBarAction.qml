import QtQuick
import Tolva.Core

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
    Accessible.onPressAction: trigger()
    activeFocusOnTab: visible
    Keys.onSpacePressed: trigger()
    Keys.onReturnPressed: trigger()
    function trigger() {
        TolvaHaptics.select()
        root.triggered()
    }
    TolvaFocusRing { radius: width / 2; gap: -2 }
    TolvaIcon {
        anchors.centerIn: parent
        asset: root.icon
        size: 24
        color: TolvaTheme.current.appBarForeground
    }
    TapHandler { onTapped: root.trigger() }
}
