import QtQuick
import Tolva.Core

// A ring showing value out of total: the track, a teal arc from the top, clockwise, and the
// two numbers in the middle. The ring grows with the text scale (limited to 1 … 1.6); its
// numbers do not follow the text scale on top of that.
Item {
    id: root
    property int value: 0
    property int total: 0

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property real fraction: total > 0 ? Math.max(0, Math.min(1, value / total)) : 0
    readonly property real side: 40 * Math.max(1, Math.min(1.6, TolvaTheme.textScale))
    readonly property real strokeWidth: 3.5
    readonly property real radius: (side - strokeWidth) / 2
    readonly property color trackColor: theme.outlineVariant
    readonly property color valueColor: value > 0 ? theme.accentText : theme.onSurfaceVariant
    readonly property bool arcDrawn: fraction > 0
    // The two numbers as a control that holds the ring says them.
    readonly property string spoken: value + "/" + total

    implicitWidth: side
    implicitHeight: side
    width: side
    height: side

    ArcPainter {
        anchors.fill: parent
        color: root.trackColor
        strokeWidth: root.strokeWidth
    }
    ArcPainter {
        objectName: "ringArc"
        anchors.fill: parent
        visible: root.arcDrawn
        color: TolvaTheme.teal
        strokeWidth: root.strokeWidth
        startAngle: -90
        spanAngle: 360 * root.fraction
        roundCap: true
    }

    Column {
        anchors.centerIn: parent
        Text {
            id: valueText
            objectName: "ringValue"
            anchors.horizontalCenter: parent.horizontalCenter
            text: String(root.value)
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.family: "Roboto"
            font.pixelSize: Math.round(0.34 * root.side)
            font.weight: 700
            lineHeightMode: Text.FixedHeight
            lineHeight: font.pixelSize
            color: root.valueColor
        }
        Text {
            objectName: "ringTotal"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "/" + root.total
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.family: "Roboto"
            // Not below 12: smaller strokes never reach their colour and read faint.
            font.pixelSize: Math.max(12, Math.round(0.22 * root.side))
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.round(font.pixelSize * 1.1)
            color: root.theme.onSurfaceVariant
        }
    }
}
