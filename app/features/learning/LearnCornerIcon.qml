import QtQuick
import Tolva.Screens

// One icon of the corner actions.
Item {
    id: root
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: root.tooltip
    Accessible.onPressAction: root.activated()
    Keys.onSpacePressed: root.activated()
    Keys.onReturnPressed: root.activated()
    // The theme's ring is the panel's own violet in the light theme: the brand teal stands out
    // on the panel in both themes.
    TolvaFocusRing { radius: width / 2; border.color: TolvaTheme.teal }
    property url asset
    property string tooltip
    signal activated()
    implicitWidth: 44
    implicitHeight: 36
    Rectangle {
        anchors.centerIn: parent
        width: 44; height: 44; radius: 22
        color: TolvaTheme.current.onStrongFill
        opacity: tap.pressed ? 0.18 : 0
    }
    TolvaIcon { anchors.centerIn: parent; asset: root.asset; size: 20; color: TolvaTheme.current.onStrongFill }
    TapHandler {
        id: tap
        onTapped: root.activated()
    }
}
