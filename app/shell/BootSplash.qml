import QtQuick
import QtQuick.Controls.Basic
import Tolva

// Shown while the boot runs: the logo and the flags on white, a spinner near the bottom.
Rectangle {
    id: splash
    color: TolvaTheme.light.surface

    Column {
        anchors.centerIn: parent
        spacing: 24

        TolvaLogo {
            size: 30
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Image {
            source: "qrc:/assets/brand/flags_wall.png"
            width: 232
            // Decoded at the size shown: the full picture (924 px wide) would stay in memory
            // after the splash is gone.
            sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
            height: width * (implicitWidth > 0 ? implicitHeight / implicitWidth : 0)
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }

    BusyIndicator {
        id: progress
        running: splash.visible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        contentItem: TolvaSpinner {
            implicitWidth: 36
            implicitHeight: 36
            size: 36
            color: TolvaTheme.light.primary
            running: progress.running
        }
    }
}
