import QtQuick
import Tolva.Screens

// The three consent switches (the advertising two only when `showAds`), as the settings'
// switch rows: a tap anywhere on a row emits `flagChanged(flag, value)` with "statistics",
// "adMeasurement" or "adPersonalization"; the owner replaces its choice and binds the three
// values back.
Column {
    id: root
    property bool statistics: false
    property bool adMeasurement: false
    property bool adPersonalization: false
    property bool showAds: false
    signal flagChanged(string flag, bool value)
    // Where the keyboard goes as the switches come.
    readonly property Item firstSwitch: statisticsSwitch

    width: parent ? parent.width : 320
    spacing: 0

    component ConsentSwitch: PrefSwitch {
        property string flag
        objectName: "privacySwitch_" + flag
        height: visible ? implicitHeight : 0
        onToggled: function(value) { root.flagChanged(flag, value) }
    }

    ConsentSwitch {
        id: statisticsSwitch
        flag: "statistics"
        title: Messages.texts.privacyStatisticsTitle
        subtitle: Messages.texts.privacyStatisticsDesc
        checked: root.statistics
    }
    PrefDivider { visible: root.showAds }
    ConsentSwitch {
        visible: root.showAds
        flag: "adMeasurement"
        title: Messages.texts.privacyAdMeasurementTitle
        subtitle: Messages.texts.privacyAdMeasurementDesc
        checked: root.adMeasurement
    }
    PrefDivider { visible: root.showAds }
    ConsentSwitch {
        visible: root.showAds
        flag: "adPersonalization"
        title: Messages.texts.privacyAdPersonalizationTitle
        subtitle: Messages.texts.privacyAdPersonalizationDesc
        checked: root.adPersonalization
    }
}
