import QtQuick
import Tolva.Screens

// One verdict button: a stadium as wide as its label, raised when emphasised.
TolvaTappable {
    id: root
    Accessible.name: root.label
    ringRadius: height / 2 + 4
    property string label
    property color fill
    property bool emphasised: false
    readonly property real elevation: emphasised ? 6 : 0

    implicitWidth: text.implicitWidth + 48
    implicitHeight: text.implicitHeight + 26

    TolvaShadowBox {
        anchors.fill: parent
        radius: height / 2
        color: root.pressed ? Qt.darker(root.fill, 1.08) : root.fill
        shadowColor: root.emphasised ? TolvaTheme.current.raisedShadow : "transparent"
        shadowBlur: root.elevation
        shadowOffsetY: root.elevation / 2
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: root.label.toUpperCase()
        color: TolvaTheme.current.primaryButtonForeground
        font.family: TolvaTheme.current.labelLarge.family
        font.pixelSize: 16
        font.weight: Font.Bold
        font.letterSpacing: 0.25
        textFormat: Text.PlainText
    }
}
