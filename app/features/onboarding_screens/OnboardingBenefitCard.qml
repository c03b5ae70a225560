import QtQuick
import Tolva.Screens

// A benefit: an optional icon, an optional bold title and a muted body, one under the other.
TolvaShadowBox {
    id: root
    property string icon
    property string title
    property string body
    property real rightInset: 0
    readonly property TolvaThemeData theme: TolvaTheme.current
    width: parent ? parent.width : 320
    height: column.implicitHeight + 32
    radius: 18
    color: theme.surface
    shadowColor: theme.isDark ? "transparent" : theme.cardShadow
    shadowOffsetY: 2
    shadowBlur: 12
    borderColor: theme.outlineVariant
    borderWidth: theme.isDark ? 1 : 0
    // Read as one text: a screen reader passes over a short title alone when it reads the page.
    Accessible.role: Accessible.StaticText
    Accessible.name: root.title !== "" ? root.title + ". " + root.body : root.body

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32 - root.rightInset
        spacing: 6
        OnboardingIcon { visible: root.icon !== ""; asset: root.icon; size: 36 }
        TolvaText {
            visible: root.title !== ""
            width: parent.width
            textStyle: root.theme.titleMedium
            font.weight: 800
            text: root.title
            Accessible.ignored: true
        }
        TolvaText {
            width: parent.width
            textStyle: root.theme.bodyMedium
            color: root.theme.onSurfaceVariant
            text: root.body
            Accessible.ignored: true
        }
    }
}
