pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// A row of choices ({value, label}); the one at `selectedIndex` is marked (none when -1).
Flow {
    id: root
    property var options: []
    property int selectedIndex: -1
    property string namePrefix
    signal chosen(int value)

    readonly property var theme: TolvaTheme.current
    spacing: 8

    Repeater {
        model: root.options
        Rectangle {
            id: chip
            required property int index
            required property var modelData
            readonly property bool selected: index === root.selectedIndex
            objectName: root.namePrefix + modelData.value
            width: chipLabel.implicitWidth + 28
            height: 38
            radius: 19
            color: selected ? root.theme.primary : tap.pressed ? TolvaTheme.current.selectedFill : root.theme.surface
            border.width: selected ? 0 : 1
            border.color: root.theme.outlineVariant
            function activate() {
                TolvaHaptics.select()
                root.chosen(chip.modelData.value)
            }
            activeFocusOnTab: visible
            Accessible.onPressAction: activate()
            Keys.onSpacePressed: activate()
            Keys.onReturnPressed: activate()
            TolvaFocusRing { radius: 12 }
            Accessible.role: Accessible.RadioButton
            Accessible.checked: selected
            Accessible.name: modelData.label
            TolvaText {
                id: chipLabel
                anchors.centerIn: parent
                textStyle: root.theme.labelLarge
                font.weight: chip.selected ? 800 : 600
                wrapMode: Text.NoWrap
                color: chip.selected ? root.theme.onPrimary : root.theme.onSurface
                text: chip.modelData.label
            }
            TapHandler {
                id: tap
                onTapped: chip.activate()
            }
        }
    }
}
