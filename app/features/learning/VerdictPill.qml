import QtQuick
import Tolva.Screens

// One verdict button: a stadium as wide as its label, raised when emphasised.
Item {
    id: root
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.onPressAction: root.activated()
    Keys.onSpacePressed: root.activated()
    Keys.onReturnPressed: root.activated()
    TolvaFocusRing { radius: height / 2 + 4 }
    property string label
    property color fill
    property bool emphasised: false
    signal activated()
    readonly property real elevation: emphasised ? 6 : 0

    implicitWidth: text.implicitWidth + 48
    implicitHeight: text.implicitHeight + 26

    TolvaShadowBox {
        anchors.fill: parent
        radius: height / 2
        color: tap.pressed ? Qt.darker(root.fill, 1.08) : root.fill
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
    TapHandler {
        id: tap
        onTapped: root.activated()
    }
}
