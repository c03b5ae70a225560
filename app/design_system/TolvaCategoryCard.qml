import QtQuick
import Tolva.Core

// A tappable card of the category lists: illustration or leading item, title, plain-text
// description, and a trailing item or a forward chevron. The leading and trailing items are
// moved into their places whenever they are set (a binding may set them after the card is
// built); the card does not own them.
TolvaTappable {
    id: root
    property string title
    property string description
    property url iconAsset
    property Item leading: null
    property Item trailing: null
    signal tapped()

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool large: TolvaTheme.textScale > 1.2
    readonly property string plainDescription: description === "" ? "" : TolvaMarkup.stripHtml(description)

    implicitWidth: 320
    implicitHeight: surface.height + 12
    width: parent ? parent.width : implicitWidth
    onActivated: {
        TolvaHaptics.select()
        root.tapped()
    }
    ringRadius: 12
    // The card's texts, and what its trailing item says (a ring's figures), as its name.
    Accessible.name: TolvaMarkup.spokenList([title, plainDescription, trailing instanceof TolvaProgressRing ? (trailing as TolvaProgressRing).spoken : ""])

    TolvaShadowBox {
        id: surface
        width: parent.width
        height: Math.max(row.implicitHeight, 0) + 24
        color: root.theme.surface
        radius: 10
        shadowColor: root.theme.cardShadow
        shadowOffsetX: 3
        shadowOffsetY: 2
        shadowBlur: 24
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: root.theme.onSurface
            opacity: root.pressed ? 0.06 : 0
        }
    }

    Row {
        id: row
        x: 16
        y: 12
        width: root.width - 32
        spacing: 0
        readonly property real lineHeight: Math.max(leadingHolder.height, texts.implicitHeight, trailingHolder.height)
        height: lineHeight

        Item {
            id: leadingHolder
            readonly property bool hasLeading: root.leading !== null
            readonly property bool hasIllustration: !hasLeading && `${root.iconAsset}` !== ""
            visible: hasLeading || hasIllustration
            width: visible ? (hasLeading ? root.leading.width : 46) + 16 : 0
            height: hasLeading ? root.leading.height : (hasIllustration ? 46 : 0)
            anchors.verticalCenter: parent.verticalCenter
            function adopt() { if (root.leading) root.leading.parent = leadingHolder }
            Component.onCompleted: adopt()
            Connections { target: root; function onLeadingChanged() { leadingHolder.adopt() } }

            Item {
                // The category illustration: two yellow dots around the icon, nothing clipped.
                visible: leadingHolder.hasIllustration
                width: 46
                height: 46
                Rectangle { x: 0; y: 46 - 4 - 14; width: 14; height: 14; radius: 7; color: TolvaTheme.yellow }
                Rectangle { x: 46 - 2 - 9; y: 2; width: 9; height: 9; radius: 4.5; color: TolvaTheme.yellow }
                TolvaIcon {
                    anchors.centerIn: parent
                    asset: root.iconAsset
                    size: 36
                    color: root.theme.secondary
                }
            }
        }
        Column {
            id: texts
            width: row.width - leadingHolder.width - 12 - trailingHolder.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            TolvaText {
                objectName: "cardTitle"
                Accessible.ignored: true
                width: parent.width
                textStyle: root.theme.titleMedium
                font.weight: 700
                color: root.theme.secondary
                text: root.title
                maximumLineCount: root.large ? 4 : 2
                elide: Text.ElideRight
            }
            TolvaText {
                objectName: "cardDescription"
                Accessible.ignored: true
                visible: root.plainDescription !== ""
                width: parent.width
                textStyle: root.theme.bodySmall
                color: root.theme.onSurfaceVariant
                text: root.plainDescription
                maximumLineCount: root.large ? 3 : 1
                elide: Text.ElideRight
            }
        }
        Item { width: 12; height: 1 }
        Item {
            id: trailingHolder
            width: root.trailing ? root.trailing.width : 24
            height: root.trailing ? root.trailing.height : 24
            anchors.verticalCenter: parent.verticalCenter
            function adopt() { if (root.trailing) root.trailing.parent = trailingHolder }
            Component.onCompleted: adopt()
            Connections { target: root; function onTrailingChanged() { trailingHolder.adopt() } }
            TolvaIcon {
                objectName: "categoryChevron"
                visible: root.trailing === null
                asset: TolvaIcons.chevronForward
                size: 24
                color: root.theme.onSurfaceVariant
                mirrored: Application.layoutDirection === Qt.RightToLeft
            }
        }
    }
}
