import QtQuick
import Tolva.Screens

// A speaker's round picture; a speaker without one gets a disc with the initial of its name.
Item {
    id: root
    property url source
    property string persona
    property bool isRight: false
    property real size: 44
    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool hasPicture: String(root.source) !== ""
    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: !root.hasPicture
        color: root.isRight ? TolvaTheme.current.warmTint : TolvaTheme.current.selectedFill
        TolvaText {
            anchors.centerIn: parent
            textStyle: root.theme.titleMedium
            font.weight: 800
            text: root.persona !== "" ? root.persona.charAt(0).toUpperCase() : ""
        }
    }
    Image {
        anchors.fill: parent
        visible: root.hasPicture
        source: root.source
        sourceSize.width: Math.ceil(root.size * 2)
        sourceSize.height: Math.ceil(root.size * 2)
        smooth: true
        mipmap: true
    }
}
