import QtQuick
import Tolva.Screens

// What a language sheet's pill shows: the flag, the label with its detail under it, and a check
// on the current one. Its own file, so the ids that lay it out stay out of the pill's deferred
// contentItem.
Item {
    id: root
    property string flag
    property string label
    property string detail
    property bool current: false
    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitHeight: Math.max(28, texts.implicitHeight)

    Image {
        id: flagImage
        width: 28
        height: 28
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        source: root.flag
        sourceSize.width: 56
        sourceSize.height: 56
        smooth: true
        mipmap: true
    }
    Column {
        id: texts
        anchors.left: flagImage.right
        anchors.leftMargin: 14
        anchors.right: check.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        TolvaText {
            width: parent.width
            textStyle: root.theme.titleMedium
            text: root.label
        }
        TolvaText {
            visible: text !== ""
            width: parent.width
            textStyle: root.theme.bodySmall
            color: root.theme.onSurfaceVariant
            text: root.detail
        }
    }
    TolvaIcon {
        id: check
        visible: root.current
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        asset: "qrc:/assets/icons/check.svg"
        size: 22
        color: root.theme.accentText
    }
}
