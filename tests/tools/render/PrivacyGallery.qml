import QtQuick
import Tolva

// The consent screen with a tracking answer: the buttons, or the switches
// (`--set customizing=true`), with the advertising purposes unless `--set tracking=false`.
Item {
    id: root
    property bool darkMode: false
    property bool tracking: true
    property bool customizing: false
    Binding { target: TolvaTheme; property: "darkMode"; value: root.darkMode }

    function apply() { screen.model.showPreview(root.tracking, root.customizing) }
    onTrackingChanged: apply()
    onCustomizingChanged: apply()
    Component.onCompleted: apply()

    PrivacyScreen {
        id: screen
        anchors.fill: parent
    }
}
