import QtQuick

Item {
    Image {
        anchors.fill: parent
        source: Qt.resolvedUrl("../../assets/brand/sources/flags_wall.svg")
        sourceSize: Qt.size(width, height)
        smooth: true
    }
}
