import QtQuick
import Tolva.Screens

// The hint button in the bottom-left corner of a card (radius 20): a light bulb.
TolvaTappable {
    id: root
    Accessible.name: Messages.texts.writingHintAction
    ringRadius: 12
    objectName: "writingHintButton"
    readonly property bool dark: TolvaTheme.current.isDark
    implicitWidth: 46
    implicitHeight: 46

    TolvaShadowBox {
        anchors.fill: parent
        color: root.pressed ? Qt.darker(fillColor, 1.08) : fillColor
        readonly property color fillColor: TolvaTheme.current.accentContainer
        Behavior on color { ColorAnimation { duration: 200 } }
        topLeftRadius: 0
        topRightRadius: 18
        bottomLeftRadius: 20
        bottomRightRadius: 0
    }
    TolvaIcon {
        // Towards the bottom left (alignment −0.3, 0.3).
        x: (root.width - size) / 2 * 0.7
        y: (root.height - size) / 2 * 1.3
        asset: "qrc:/assets/icons/lightbulb.svg"
        size: 22
        color: TolvaTheme.current.onAccentContainer
    }
}
