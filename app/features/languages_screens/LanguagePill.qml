import QtQuick
import QtQuick.Controls.Basic
import Tolva.Screens

// A language to choose (a course or an interface language): a pill, highlighted when it is the
// current one. The sheet or page that shows it lays out its flag and texts as contentItem.
AbstractButton {
    id: pill
    property string label
    property string detail
    property bool current: false
    property real radius: 16
    readonly property var theme: TolvaTheme.current
    Accessible.name: detail !== "" ? label + ", " + detail : label
    // A screen reader's press does not click an AbstractButton on its own.
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    TolvaFocusRing { radius: pill.radius + 2 }
    background: Rectangle {
        radius: pill.radius
        color: pill.current ? TolvaTheme.current.selectedFill
                            : (pill.pressed ? pill.theme.surfaceContainerHighest : pill.theme.surface)
        border.width: pill.current ? 2 : 1
        border.color: pill.current ? TolvaTheme.darkTeal : pill.theme.outlineVariant
    }
}
