import QtQuick
import Tolva.Screens

// A picture of the wizard. The pictures are drawn in navy on white; in the dark theme they sit
// on a pale plate, or their navy would vanish into the navy page.
Item {
    id: root
    property url source
    property size sourceSize
    property real plateRadius: Math.min(width, height) / 2
    readonly property bool plated: TolvaTheme.current.isDark

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width, picture.paintedWidth + 16)
        height: Math.min(parent.height, picture.paintedHeight + 16)
        radius: Math.min(root.plateRadius, width / 2, height / 2)
        color: TolvaTheme.current.pictureBackdrop
        visible: root.plated
    }
    Image {
        id: picture
        anchors.fill: parent
        anchors.margins: root.plated ? 8 : 0
        source: root.source
        sourceSize.width: root.sourceSize.width
        sourceSize.height: root.sourceSize.height
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
