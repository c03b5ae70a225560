pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The chart of known and mature cards over time ("/progress/graph"), or the not-enough-data text.
Item {
    id: root
    objectName: "statGraphScreen"
    property var page: ({})
    property string pageKey
    property alias model: graphModel

    readonly property TolvaThemeData theme: TolvaTheme.current

    StatGraphScreenModel { id: graphModel }
    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    TolvaAppBar { id: bar; title: Messages.texts.menuProgress; showBack: true; onBack: navigation.back() }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        shown: graphModel.shown
        onRetry: graphModel.retry()
        dataComponent: Component {
            Item {
                TolvaText {
                    objectName: "notEnoughData"
                    visible: !graphModel.enoughData
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 480)
                    horizontalAlignment: Text.AlignHCenter
                    textStyle: root.theme.bodyLarge
                    color: root.theme.onSurfaceVariant
                    text: graphModel.notEnoughText
                }
                TolvaShadowBox {
                    visible: graphModel.enoughData
                    anchors.fill: parent
                    anchors.margins: 16
                    anchors.leftMargin: Math.max(16, (parent.width - 960) / 2)
                    anchors.rightMargin: anchors.leftMargin
                    color: root.theme.cardColor
                    radius: 16
                    shadowColor: root.theme.cardShadow
                    shadowBlur: 10
                    shadowOffsetY: 2
                    Column {
                        id: heading
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 4
                        TolvaText {
                            width: parent.width
                            textStyle: root.theme.titleMedium
                            font.weight: 700
                            color: root.theme.onSurface
                            text: Messages.texts.statGraphProgressTitle
                        }
                        TolvaText {
                            width: parent.width
                            textStyle: root.theme.bodySmall
                            color: root.theme.onSurfaceVariant
                            text: Messages.texts.statGraphProgressSubtitleTouch
                        }
                    }
                    ProgressChart {
                        id: chart
                        objectName: "progressChart"
                        model: graphModel
                        x: 8
                        anchors.top: heading.bottom
                        anchors.topMargin: 16
                        anchors.bottom: legend.top
                        anchors.bottomMargin: 12
                        width: parent.width - 16
                    }
                    // One entry a line when both do not fit (large text sizes).
                    Grid {
                        id: legend
                        readonly property real lineWidth: {
                            let sum = 0
                            for (let i = 0; i < children.length; ++i)
                                sum += children[i].implicitWidth
                            return sum + columnSpacing
                        }
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 16
                        anchors.horizontalCenter: parent.horizontalCenter
                        columns: lineWidth <= parent.width - 32 ? 2 : 1
                        columnSpacing: 20
                        rowSpacing: 6
                        Repeater {
                            model: [{label: Messages.texts.statGraphProgressLabelCardKnown, colour: chart.knownColor},
                                    {label: Messages.texts.statGraphProgressLabelCardMature, colour: chart.matureColor}]
                            delegate: Row {
                                id: legendEntry
                                required property var modelData
                                spacing: 6
                                Rectangle { width: 12; height: 12; radius: 6; color: legendEntry.modelData.colour; anchors.verticalCenter: parent.verticalCenter }
                                TolvaText {
                                    textStyle: root.theme.labelMedium
                                    color: root.theme.onSurface
                                    wrapMode: Text.NoWrap
                                    text: legendEntry.modelData.label
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
