pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The themes in progress (at most three; empty rows keep the card's height) and a see-all button.
TolvaShadowBox {
    id: root
    property NextStepHomeModel model
    signal seeAll()
    readonly property TolvaThemeData theme: TolvaTheme.current

    implicitHeight: column.implicitHeight + 24
    color: theme.cardColor
    radius: 20
    shadowColor: theme.cardShadow
    shadowBlur: 12
    shadowOffsetY: 2

    Column {
        id: column
        x: 16
        y: 10
        width: parent.width - 32
        Item {
            width: parent.width
            height: seeAllButton.height
            TolvaText {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.titleSmall
                font.weight: 800
                color: root.theme.onSurface
                text: Messages.texts.homeThemesTitle
            }
            TolvaButton {
                id: seeAllButton
                objectName: "themesSeeAll"
                anchors.right: parent.right
                anchors.rightMargin: -12
                variant: TolvaButtonVariant.Text
                compact: true
                label: Messages.texts.homeThemesSeeAll
                action: function() { root.seeAll() }
            }
        }
        Repeater {
            model: root.model ? root.model.themes : null
            delegate: Column {
                id: themeRow
                required property int index
                required property string title
                required property string subtitle
                required property int learned
                required property int total
                width: column.width
                spacing: 6
                Rectangle { visible: themeRow.index > 0; width: parent.width; height: 1; color: root.theme.divider }
                Item { width: 1; height: 4 }
                Item {
                    width: parent.width
                    height: nameText.implicitHeight
                    opacity: themeRow.title === "" ? 0 : 1
                    TolvaText {
                        id: nameText
                        width: parent.width - countText.implicitWidth - 8
                        textStyle: root.theme.bodyMedium
                        font.weight: 700
                        color: root.theme.onSurface
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        text: themeRow.title === "" ? " " : themeRow.title
                    }
                    TolvaText {
                        id: countText
                        anchors.right: parent.right
                        textStyle: root.theme.labelMedium
                        color: root.theme.onSurfaceVariant
                        wrapMode: Text.NoWrap
                        text: themeRow.learned + " / " + themeRow.total
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 8
                    radius: 4
                    opacity: themeRow.title === "" ? 0 : 1
                    color: root.theme.surfaceContainerHighest
                    Rectangle {
                        width: parent.width * (themeRow.total > 0 ? Math.max(0, Math.min(1, themeRow.learned / themeRow.total)) : 0)
                        height: parent.height
                        radius: 4
                        color: themeRow.learned >= themeRow.total ? TolvaTheme.darkTeal : TolvaTheme.teal
                    }
                }
                TolvaText {
                    opacity: themeRow.title === "" ? 0 : 1
                    textStyle: root.theme.labelSmall
                    color: themeRow.learned >= themeRow.total ? (root.theme.accentText) : root.theme.onSurfaceVariant
                    text: themeRow.subtitle === "" ? " " : themeRow.subtitle
                }
                Item { width: 1; height: 4 }
            }
        }
    }
}
