import QtQuick
import Tolva

// Shown while the boot runs: the logo and the flags on white, a spinner near the bottom. It is
// the window's first frame: on a screen of one pixel per point its pictures are copies drawn
// beforehand at the size shown, so that it reads no font (the logo's name is text) and decodes
// no large picture.
Rectangle {
    id: splash
    color: TolvaTheme.light.surface
    readonly property bool drawnBeforehand: Screen.devicePixelRatio <= 1

    Column {
        anchors.centerIn: parent
        spacing: 24

        // The kit's logo at size 30 (TolvaLogo).
        Image {
            source: splash.drawnBeforehand ? "qrc:/assets/brand/logo_quendrel_splash.png" : "qrc:/assets/brand/logo_quendrel.svg"
            height: 1.25 * 30
            sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
            fillMode: Image.PreserveAspectFit
            width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : height
            smooth: true
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Image {
            source: splash.drawnBeforehand ? "qrc:/assets/brand/flags_wall_splash.png" : "qrc:/assets/brand/flags_wall.png"
            width: 232
            // Decoded at the size shown: the full picture would stay in memory after the splash
            // is gone.
            sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
            height: width * (implicitWidth > 0 ? implicitHeight / implicitWidth : 0)
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }

    // Where the controls' busy indicator (padding 6) placed it; without the controls' module,
    // which the first frame would otherwise load.
    TolvaSpinner {
        objectName: "bootSpinner"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48 + 6
        size: 36
        color: TolvaTheme.light.primary
        running: splash.visible
        Accessible.role: Accessible.Indicator
    }
}
