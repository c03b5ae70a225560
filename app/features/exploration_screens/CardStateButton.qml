import QtQuick
import Tolva.Screens

// The learning-state button of a card: to learn (filled circle with a plus), excluded (circle
// in the error colour with a minus), learnt (check) or not chosen (empty circle).
Item {
    id: root
    property bool toLearn: false
    property bool excluded: false
    property bool learnt: false
    property string tooltip
    signal pressed()

    readonly property var theme: TolvaTheme.current
    implicitWidth: 40
    implicitHeight: 40
    function activate() { root.pressed() }
    activeFocusOnTab: visible
    Accessible.onPressAction: activate()
    Keys.onSpacePressed: activate()
    Keys.onReturnPressed: activate()
    TolvaFocusRing { radius: 20 }
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    Rectangle {
        anchors.centerIn: parent
        width: 40
        height: 40
        radius: 20
        color: root.theme.onSurface
        opacity: tap.pressed ? 0.1 : 0
    }
    Rectangle {
        visible: root.toLearn || root.excluded
        anchors.centerIn: parent
        width: 28
        height: 28
        radius: 14
        color: root.toLearn ? root.theme.primary : root.theme.error
        TolvaIcon {
            visible: root.toLearn
            anchors.centerIn: parent
            asset: "qrc:/assets/icons/add.svg"
            size: 18
            color: root.theme.onPrimary
        }
        Rectangle {
            visible: !root.toLearn
            anchors.centerIn: parent
            width: 12
            height: 2.5
            radius: 1
            color: root.theme.onError
        }
    }
    TolvaIcon {
        visible: !root.toLearn && !root.excluded
        anchors.centerIn: parent
        asset: root.learnt ? "qrc:/assets/icons/check_circle.svg" : "qrc:/assets/icons/circle_outline.svg"
        size: 28
        color: root.theme.accentText
    }
    TapHandler {
        id: tap
        onTapped: root.activate()
    }
}
