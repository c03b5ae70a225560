import QtQuick
import QtQuick.Controls.Basic
import Tolva
import Tolva.Models

// The three consent switches (the advertising two only when `showAds`), also used by the
// settings. A toggle emits `flagChanged(flag, value)` with "statistics", "adMeasurement" or
// "adPersonalization"; the owner replaces its choice and binds the three values back.
Column {
    id: root
    property bool statistics: false
    property bool adMeasurement: false
    property bool adPersonalization: false
    property bool showAds: false
    signal flagChanged(string flag, bool value)

    readonly property var theme: TolvaTheme.current
    width: parent ? parent.width : 320
    spacing: 0

    component SwitchTile: Item {
        id: tile
        property string flag
        property string title
        property string description
        property bool checked: false
        width: root.width
        implicitHeight: Math.max(64, texts.implicitHeight + 24)
        height: implicitHeight

        Column {
            id: texts
            anchors.left: parent.left
            anchors.right: toggle.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            TolvaText {
                width: parent.width
                textStyle: root.theme.titleMedium
                text: tile.title
            }
            TolvaText {
                width: parent.width
                textStyle: root.theme.bodySmall
                color: root.theme.onSurfaceVariant
                text: tile.description
            }
        }
        Switch {
            id: toggle
            objectName: "privacySwitch_" + tile.flag
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            checked: tile.checked
            onToggled: { TolvaHaptics.select(); root.flagChanged(tile.flag, checked) }
            indicator: Rectangle {
                implicitWidth: 52
                implicitHeight: 32
                radius: 16
                color: toggle.checked ? TolvaTheme.teal : root.theme.surfaceContainerHighest
                border.width: toggle.checked ? 0 : 2
                border.color: root.theme.outline
                Rectangle {
                    readonly property real d: toggle.checked ? 24 : 16
                    width: d
                    height: d
                    radius: d / 2
                    anchors.verticalCenter: parent.verticalCenter
                    x: toggle.checked ? parent.width - width - 4 : 8
                    color: toggle.checked ? "#FFFFFF" : root.theme.outline
                    Behavior on x { NumberAnimation { duration: 120 } }
                }
            }
            contentItem: Item {}
        }
    }

    SwitchTile {
        flag: "statistics"
        title: Messages.texts.privacyStatisticsTitle
        description: Messages.texts.privacyStatisticsDesc
        checked: root.statistics
    }
    SwitchTile {
        visible: root.showAds
        flag: "adMeasurement"
        title: Messages.texts.privacyAdMeasurementTitle
        description: Messages.texts.privacyAdMeasurementDesc
        checked: root.adMeasurement
    }
    SwitchTile {
        visible: root.showAds
        flag: "adPersonalization"
        title: Messages.texts.privacyAdPersonalizationTitle
        description: Messages.texts.privacyAdPersonalizationDesc
        checked: root.adPersonalization
    }
}
