pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The cards reviewed each day of this week, Monday first: a bar per day under its narrow name,
// today's in the highlight colour. One accessible node; the bars are hidden from it.
TolvaShadowBox {
    id: root
    property NextStepHomeModel model
    readonly property TolvaThemeData theme: TolvaTheme.current

    implicitHeight: title.implicitHeight + 132 + 24 + 40
    color: theme.cardColor
    radius: 20
    shadowColor: theme.cardShadow
    shadowBlur: 12
    shadowOffsetY: 2
    Accessible.role: Accessible.Chart
    Accessible.name: Messages.texts.homeReviewedChart
    Accessible.description: root.model ? root.model.chartValue : ""

    TolvaText {
        id: title
        x: 16
        y: 16
        width: parent.width - 32
        textStyle: root.theme.labelMedium
        font.weight: 700
        color: root.theme.onSurfaceVariant
        text: Messages.texts.homeReviewedChart.toUpperCase()
    }
    Row {
        id: bars
        objectName: "reviewBars"
        x: 16
        anchors.top: title.bottom
        anchors.topMargin: 12
        width: parent.width - 32
        height: 132 + 24
        Accessible.ignored: true
        Repeater {
            model: root.model ? root.model.week : null
            delegate: Item {
                id: day
                required property string dayName
                required property int value
                required property real barHeight
                required property int barKind
                required property bool showValue
                width: bars.width / 7
                height: bars.height
                Rectangle {
                    id: bar
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 132 - height
                    width: Math.min(28, parent.width - 10)
                    height: day.barHeight
                    radius: Math.min(6, width / 2)
                    color: day.barKind === 1 ? root.theme.outlineVariant : day.barKind === 2 ? TolvaTheme.amber : TolvaTheme.teal
                }
                TolvaText {
                    visible: day.showValue
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: bar.y - height - 2
                    textStyle: root.theme.labelSmall
                    font.weight: 700
                    color: root.theme.onSurface
                    wrapMode: Text.NoWrap
                    text: String(day.value)
                }
                TolvaText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 132 + 6
                    textStyle: root.theme.labelSmall
                    color: root.theme.onSurfaceVariant
                    wrapMode: Text.NoWrap
                    text: day.dayName
                }
            }
        }
    }
}
