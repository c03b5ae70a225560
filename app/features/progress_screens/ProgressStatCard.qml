import QtQuick
import Tolva.Screens

// One figure of the progress tab: a large number above its caption, read as one text,
// `spokenName` (what the figure counts, then the figure): read apart, a figure alone says
// nothing. The page says them as it comes (ProgressScreen's `arrivalWords`).
TolvaShadowBox {
    id: root
    property string value
    property string caption
    property string spokenName
    property url icon
    property color accent: TolvaTheme.current.accentText
    readonly property TolvaThemeData theme: TolvaTheme.current

    implicitHeight: column.implicitHeight + 28
    color: theme.cardColor
    radius: 16
    shadowColor: theme.cardShadow
    shadowBlur: 10
    shadowOffsetY: 2
    Accessible.role: Accessible.StaticText
    Accessible.name: root.spokenName

    Column {
        id: column
        x: 12
        y: 14
        width: parent.width - 24
        spacing: 4
        TolvaIcon {
            visible: String(root.icon) !== ""
            asset: root.icon
            size: 20
            color: root.accent
            // The caption says what the figure is.
            decorative: true
        }
        TolvaText {
            objectName: "statValue"
            width: parent.width
            textStyle: root.theme.headlineSmall
            font.weight: 800
            color: root.theme.onSurface
            wrapMode: Text.NoWrap
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
            text: root.value
            Accessible.ignored: true
        }
        TolvaText {
            width: parent.width
            textStyle: root.theme.bodySmall
            color: root.theme.onSurfaceVariant
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.caption
            Accessible.ignored: true
        }
    }
}
