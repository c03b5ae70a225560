import QtQuick
import Tolva.Screens

// One of the four verdicts below a turned flashcard: a stadium button in its colour; while
// highlighted it glows and pulses (850 ms forward and back).
TolvaTappable {
    id: root
    Accessible.name: root.label
    ringRadius: 12
    property string label
    property color color
    property color textColor: TolvaTheme.current.onVerdict
    property bool highlighted: false

    implicitHeight: 48
    property real pulse
    readonly property real glow: pulse < 0.5 ? 2 * pulse * pulse : 1 - Math.pow(-2 * pulse + 2, 2) / 2

    SequentialAnimation on pulse {
        running: root.highlighted
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 850 }
        NumberAnimation { from: 1; to: 0; duration: 850 }
    }
    onHighlightedChanged: if (!highlighted) pulse = 0

    TolvaShadowBox {
        id: face
        x: 3
        width: parent.width - 6
        height: parent.height
        radius: height / 2
        color: root.color
        shadowColor: root.highlighted ? Qt.alpha(root.color, root.glow * 0.45 + 0.3) : TolvaTheme.current.raisedShadow
        shadowBlur: root.highlighted ? root.glow * 14 + 4 : 2
        shadowOffsetY: root.highlighted ? 0 : 1

        TolvaText {
            anchors.fill: parent
            anchors.leftMargin: 2
            anchors.rightMargin: 2
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: root.label.toUpperCase()
            color: root.textColor
            font.weight: Font.Bold
            font.pixelSize: 12
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            wrapMode: Text.NoWrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1
        }
    }
}
