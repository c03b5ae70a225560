import QtQuick
import QtQuick.Controls.Basic
import Tolva.Screens

// A tappable answer of a question page: an icon or a code badge, the label, an optional
// detail line; highlighted when it is the current answer.
AbstractButton {
    id: row
    property string iconAsset
    property string badge
    property string label
    property string detail
    property bool current: false
    readonly property TolvaThemeData theme: TolvaTheme.current
    width: parent ? parent.width : 320
    height: Math.max(60, texts.implicitHeight + 24)
    // The code badge (A0, A1…) is part of the answer.
    Accessible.name: (badge !== "" ? badge + ", " : "") + (detail !== "" ? label + ", " + detail : label)
    Accessible.checkable: true
    Accessible.checked: current
    // A screen reader's press does not click an AbstractButton on its own.
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 16
        color: row.current ? TolvaTheme.current.selectedFill
                           : (row.pressed ? row.theme.surfaceContainerHighest : row.theme.surface)
        border.width: row.current ? 2 : 1
        border.color: row.current ? row.theme.accentText : row.theme.outlineVariant
    }
    // A plain child, not the contentItem: ids in a deferred property are made at once.
    Item {
        anchors.fill: parent
        OnboardingIcon {
            id: iconImage
            visible: row.iconAsset !== ""
            asset: row.iconAsset
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            id: badgeBox
            visible: row.badge !== ""
            width: 40
            height: 30
            radius: 10
            color: row.theme.isDark ? TolvaTheme.darkTeal : TolvaTheme.teal
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            TolvaText {
                // Said in the answer's name (a page read whole said its texts as one run, the
                // codes left out).
                Accessible.ignored: true
                anchors.centerIn: parent
                textStyle: row.theme.labelLarge
                font.weight: 800
                color: row.theme.isDark ? row.theme.onStrongFill : row.theme.accentInk
                text: row.badge
            }
        }
        Column {
            id: texts
            anchors.left: parent.left
            anchors.leftMargin: iconImage.visible || badgeBox.visible ? 68 : 18
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            TolvaText {
                Accessible.ignored: true
                width: parent.width
                textStyle: row.theme.titleMedium
                text: row.label
            }
            TolvaText {
                Accessible.ignored: true
                visible: text !== ""
                width: parent.width
                textStyle: row.theme.bodySmall
                color: row.theme.onSurfaceVariant
                text: row.detail
            }
        }
    }
    TolvaFocusRing { radius: 18 }
}
