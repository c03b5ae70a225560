import QtQuick
import Tolva.Core

// The mascot with a speech bubble; a new message cross-fades over the old one in 300 ms.
Item {
    id: root
    property string message
    property url avatarAsset

    readonly property TolvaThemeData theme: TolvaTheme.current
    width: parent ? parent.width : 320
    implicitHeight: Math.max(avatar.height, bubble.height)

    // The text on screen and the one fading out.
    property string _shown: message
    property string _leaving: ""
    onMessageChanged: {
        if (message === _shown)
            return
        _leaving = _shown
        _shown = message
        fade.restart()
    }

    Image {
        id: avatar
        source: root.avatarAsset
        height: 64
        width: implicitHeight > 0 ? 64 * implicitWidth / implicitHeight : 64
        sourceSize.height: Math.ceil(64 * Screen.devicePixelRatio)
        fillMode: Image.PreserveAspectFit
    }

    TolvaShadowBox {
        id: bubble
        x: avatar.width + 8
        width: root.width - x
        height: Math.max(incoming.implicitHeight, leaving.visible ? leaving.implicitHeight : 0) + 32
        color: root.theme.surface
        radius: 20
        topLeftRadius: 0
        shadowColor: TolvaTheme.current.cardShadow
        shadowOffsetY: 2
        shadowBlur: 16

        Text {
            id: leaving
            x: 16
            y: 16
            width: parent.width - 32
            visible: opacity > 0
            opacity: 0
            text: root._leaving
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            wrapMode: Text.Wrap
            font.family: "Mulish"
            font.pixelSize: Math.round(16 * TolvaTheme.textScale)
            font.weight: 700
            lineHeightMode: Text.FixedHeight
            lineHeight: Math.round(font.pixelSize * 1.25)
            color: root.theme.onSurface
        }
        Text {
            id: incoming
            objectName: "coachMessage"
            x: 16
            y: 16
            width: parent.width - 32
            text: root._shown
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: leaving.font
            lineHeightMode: Text.FixedHeight
            lineHeight: leaving.lineHeight
            color: root.theme.onSurface
        }
    }

    ParallelAnimation {
        id: fade
        NumberAnimation { target: incoming; property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.Linear }
        NumberAnimation { target: leaving; property: "opacity"; from: 1; to: 0; duration: 300; easing.type: Easing.Linear }
    }
}
