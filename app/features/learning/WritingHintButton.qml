import QtQuick
import Tolva.Screens

// The hint button in the bottom-left corner of a card (radius 20): a light bulb.
Item {
    id: root
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: Messages.texts.writingHintAction
    Accessible.onPressAction: root.activated()
    Keys.onSpacePressed: root.activated()
    Keys.onReturnPressed: root.activated()
    TolvaFocusRing { radius: 12 }
    objectName: "writingHintButton"
    signal activated()
    readonly property bool dark: TolvaTheme.current.isDark
    implicitWidth: 46
    implicitHeight: 46

    TolvaShadowBox {
        anchors.fill: parent
        color: tap.pressed ? Qt.darker(fillColor, 1.08) : fillColor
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
    TapHandler {
        id: tap
        onTapped: root.activated()
    }
}
