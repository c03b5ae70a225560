import QtQuick
import Tolva

// A navigation icon, 24 across, with the review badge at its top right when it has one. The
// badge's text grows with the text size up to 1.3 times.
Item {
    id: root
    property url asset
    property color tint
    property string badge
    property bool hasBadge: false
    implicitWidth: 24
    implicitHeight: 24

    TolvaIcon { asset: root.asset; size: 24; color: root.tint }
    Rectangle {
        objectName: "badge"
        visible: root.hasBadge
        x: 14
        y: -6
        height: 16
        width: Math.max(16, badgeText.implicitWidth + 8)
        radius: 8
        color: TolvaTheme.current.badge
        Text {
            id: badgeText
            anchors.centerIn: parent
            textFormat: Text.PlainText
            font.pixelSize: 10 * Math.min(TolvaTheme.textScale, 1.3)
            font.bold: true
            color: TolvaTheme.current.onBadge
            text: root.badge
        }
    }
}
