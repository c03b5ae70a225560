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

    readonly property TolvaThemeData theme: TolvaTheme.current
    spacing: 8

    Repeater {
        model: root.options
        TolvaTappable {
            id: chip
            required property int index
            required property var modelData
            readonly property bool selected: index === root.selectedIndex
            objectName: root.namePrefix + modelData.value
            width: chipLabel.implicitWidth + 28
            height: 38
            onActivated: {
                TolvaHaptics.select()
                root.chosen(chip.modelData.value)
            }
            ringRadius: 12
            Accessible.role: Accessible.RadioButton
            Accessible.checked: selected
            Accessible.name: modelData.label
            Rectangle {
                anchors.fill: parent
                radius: 19
                color: chip.selected ? root.theme.primary : chip.pressed ? TolvaTheme.current.selectedFill : root.theme.surface
                border.width: chip.selected ? 0 : 1
                border.color: root.theme.outlineVariant
            }
            TolvaText {
                id: chipLabel
                anchors.centerIn: parent
                textStyle: root.theme.labelLarge
                font.weight: chip.selected ? 800 : 600
                wrapMode: Text.NoWrap
                color: chip.selected ? root.theme.onPrimary : root.theme.onSurface
                text: chip.modelData.label
            }
        }
    }
}
