import QtQuick
import Tolva.Screens

// One icon of the corner actions.
TolvaTappable {
    id: root
    Accessible.name: root.tooltip
    // The theme's ring is the panel's own violet in the light theme: the brand teal stands out
    // on the panel in both themes.
    ringRadius: width / 2
    ringColor: TolvaTheme.teal
    property url asset
    property string tooltip
    implicitWidth: 44
    implicitHeight: 36
    Rectangle {
        anchors.centerIn: parent
        width: 44; height: 44; radius: 22
        color: TolvaTheme.current.onStrongFill
        opacity: root.pressed ? 0.18 : 0
    }
    TolvaIcon { anchors.centerIn: parent; asset: root.asset; size: 20; color: TolvaTheme.current.onStrongFill }
}
