import QtQuick
import Tolva.Screens

// A speech bubble in the colour of its side. Empty while the learner only listens: it then
// shows the sound symbol.
TolvaTappable {
    id: root
    property string text
    property bool isRight: false
    property bool listening: false
    property real maxWidth: 300
    property bool compact: false
    // A bubble that plays its line when tapped: reached with Tab, Space or Enter plays it.
    property bool interactive: false
    signal tapped()

    activeFocusOnTab: interactive && visible
    actionable: interactive
    enterActivates: true
    onActivated: root.tapped()
    Accessible.role: interactive ? Accessible.Button : Accessible.StaticText
    Accessible.name: listening ? Messages.texts.listen : text
    ringRadius: root.radius + 2

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property real padding: compact ? 12 : 16
    width: listening ? 76 : Math.min(maxWidth, label.implicitWidth + 2 * padding)
    height: listening ? 48 : label.implicitHeight + (compact ? 18 : 24)
    readonly property real radius: compact ? 10 : 16

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.isRight ? root.theme.warmContainer : root.theme.accentChip
    }

    TolvaText {
        id: label
        visible: !root.listening
        x: root.padding
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.maxWidth - 2 * root.padding)
        textStyle: root.compact ? root.theme.bodyLarge : root.theme.titleMedium
        color: root.theme.onSurface
        text: root.text
    }
    TolvaIcon {
        visible: root.listening
        anchors.centerIn: parent
        asset: "qrc:/assets/icons/audio.svg"
        size: 24
        color: root.isRight ? root.theme.warmText : root.theme.accentText
    }
}
