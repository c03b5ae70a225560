import QtQuick
import Tolva.Core

// A switch row: title, optional subtitle and the switch. A tap anywhere flips it and
// reports the new value through `toggled`; the shown value always comes from `checked`.
TolvaTappable {
    id: root
    property string title
    property string subtitle
    property bool checked: false
    signal toggled(bool value)
    readonly property TolvaThemeData theme: TolvaTheme.current

    width: parent ? parent.width : 360
    implicitHeight: Math.max(56, texts.implicitHeight + 24)
    onActivated: {
        TolvaHaptics.select()
        root.toggled(!root.checked)
    }
    Accessible.onToggleAction: root.fire()
    ringRadius: 14
    Accessible.role: Accessible.CheckBox
    // The row's texts, said as its name.
    Accessible.name: TolvaMarkup.spokenList([title, subtitle])
    Accessible.checked: checked

    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: track.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        TolvaText { Accessible.ignored: true; width: parent.width; textStyle: root.theme.titleSmall; color: root.theme.onSurface; text: root.title }
        TolvaText {
            Accessible.ignored: true
            width: parent.width
            visible: root.subtitle !== ""
            textStyle: root.theme.bodySmall
            color: root.theme.onSurfaceVariant
            text: root.subtitle
        }
    }
    PrefSwitchTrack {
        id: track
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        checked: root.checked
    }
}
