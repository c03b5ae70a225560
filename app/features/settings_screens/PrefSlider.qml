import QtQuick
import QtQuick.Controls.Basic as Basic
import Tolva.Screens

// A stepped slider beside the text of its value. `moved` while dragging (rounded position),
// `released` at the end of a drag. A screen reader calls it `name` (what it sets) and says its
// value and the value's text.
Item {
    id: root
    property string name
    property real from: 0
    property real to: 10
    property real value: 0
    property string valueText
    // What a screen reader says of the value, with its unit, when the text shown has none.
    property string spokenText: valueText
    // What a screen reader says as the value of each step, indexed by the step (the percentage
    // a text size step stands for); the position itself when empty.
    property var spokenValues: []
    readonly property real spokenValue: spokenValues.length > 0 ? spokenValues[Math.round(value)] : value
    signal moved(int position)
    signal released(int position)
    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property alias pressed: slider.pressed

    width: parent ? parent.width : 360
    implicitHeight: 44

    Basic.Slider {
        id: slider
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.right: label.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        from: root.from
        to: root.to
        stepSize: 1
        snapMode: Basic.Slider.SnapAlways
        value: root.value
        Accessible.name: root.name
        Accessible.description: root.spokenText
        // Read by the screen readers' interface (ItemStateAccessible).
        readonly property real accessibleValue: root.spokenValue
        readonly property real accessibleMinimum: root.spokenValues.length > 0 ? root.spokenValues[Math.round(root.from)] : root.from
        readonly property real accessibleMaximum: root.spokenValues.length > 0 ? root.spokenValues[Math.round(root.to)] : root.to
        function moveTo(position) {
            if (slider.value === position)
                return
            slider.value = position
            root.moved(Math.round(position))
            root.released(Math.round(position))
        }
        // A screen reader sets a value as it says them: the step said nearest to it.
        function setAccessibleValue(spoken) {
            let best = root.from
            for (let step = root.from; step <= root.to; ++step) {
                const said = root.spokenValues.length > 0 ? root.spokenValues[step] : step
                const bestSaid = root.spokenValues.length > 0 ? root.spokenValues[best] : best
                if (Math.abs(said - spoken) < Math.abs(bestSaid - spoken))
                    best = step
            }
            moveTo(best)
        }
        // Home and End go to either end, as the arrows go a step.
        Keys.onPressed: event => {
            const end = event.key === Qt.Key_Home ? root.from : event.key === Qt.Key_End ? root.to : NaN
            if (isNaN(end))
                return
            event.accepted = true
            moveTo(end)
        }
        onMoved: root.moved(Math.round(value))
        onPressedChanged: if (!pressed) root.released(Math.round(value))
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: root.theme.surfaceContainerHighest
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: root.theme.primary
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 20
            height: 20
            radius: 10
            color: root.theme.primary
            border.color: root.theme.cardColor
            border.width: 2
        }
    }
    TolvaText {
        id: label
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(44, implicitWidth)
        horizontalAlignment: Text.AlignRight
        textStyle: root.theme.labelLarge
        color: root.theme.onSurface
        wrapMode: Text.NoWrap
        text: root.valueText
    }
}
