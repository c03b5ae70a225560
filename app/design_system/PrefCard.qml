import QtQuick
import Tolva.Core

// A rounded card of the settings screens; its children stack in a column.
TolvaShadowBox {
    id: root
    default property alias content: column.data
    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitHeight: column.implicitHeight + 8
    color: theme.cardColor
    radius: 14
    shadowColor: theme.cardShadow
    shadowBlur: 8
    shadowOffsetY: 1
    Column {
        id: column
        y: 4
        width: parent.width
    }
}
