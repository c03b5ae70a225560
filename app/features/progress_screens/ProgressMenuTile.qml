import QtQuick
import Tolva.Screens

// A tile of the progress tab: its picture (the dark variant in the dark theme), title,
// subtitle and an arrow. A tap gives a selection haptic, then `activated`.
TolvaTappable {
    id: root
    property string image
    property url glyph
    property string title
    property string subtitle
    readonly property TolvaThemeData theme: TolvaTheme.current

    implicitHeight: Math.max(76, texts.implicitHeight + 28)
    onActivated: TolvaHaptics.select()
    ringRadius: 16
    // The tile's texts, said as its name.
    Accessible.name: TolvaMarkup.spokenList([title, subtitle])

    TolvaShadowBox {
        anchors.fill: parent
        color: root.pressed ? root.theme.surfaceContainerHighest : root.theme.cardColor
        radius: 16
        shadowColor: root.theme.cardShadow
        shadowBlur: 10
        shadowOffsetY: 2
    }

    Image {
        id: picture
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        visible: root.image !== ""
        source: root.image === "" ? "" : "qrc:/" + (root.theme.isDark ? root.image.replace(".png", "_dark.png") : root.image)
        sourceSize.width: 132
        sourceSize.height: 132
        smooth: true
    }
    Rectangle {
        visible: root.image === ""
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        radius: 12
        color: TolvaTheme.current.warmTint
        TolvaIcon { anchors.centerIn: parent; asset: root.glyph; size: 24; color: root.theme.warmText }
    }
    Column {
        id: texts
        anchors.left: picture.right
        anchors.leftMargin: 14
        anchors.right: arrow.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        TolvaText {
            Accessible.ignored: true
            width: parent.width
            textStyle: root.theme.titleSmall
            font.weight: 700
            color: root.theme.onSurface
            text: root.title
        }
        TolvaText {
            Accessible.ignored: true
            width: parent.width
            visible: text !== ""
            textStyle: root.theme.bodySmall
            color: root.theme.onSurfaceVariant
            text: root.subtitle
        }
    }
    TolvaChevron {
        id: arrow
    }
}
