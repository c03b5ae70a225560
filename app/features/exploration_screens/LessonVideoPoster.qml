import QtQuick
import Tolva.Screens

// The poster of a video link: its picture (16:9, rounded, with a dark veil and a play sign)
// or, when there is none or it fails, the play button. Any tap opens the video outside.
Item {
    id: root
    objectName: "lessonVideo"
    property string link
    property string title
    property string contentThumb
    property var lessonModel: null
    readonly property var poster: lessonModel ? (lessonModel.posterRevision, lessonModel.videoPoster(link, contentThumb))
                                              : ({primary: contentThumb, alternative: ""})
    // The picture tried now: the poster's, then its alternative after a failure.
    property bool primaryFailed: false
    property bool alternativeFailed: false
    readonly property string picture: !primaryFailed ? poster.primary : (!alternativeFailed ? poster.alternative : "")
    readonly property bool showsPicture: picture !== ""

    onPosterChanged: { primaryFailed = false; alternativeFailed = false }
    height: showsPicture ? width * 9 / 16 : playButton.height

    function open() { if (lessonModel) lessonModel.openVideo(link) }

    Rectangle {
        id: frame
        visible: root.showsPicture
        anchors.fill: parent
        radius: 12
        color: TolvaTheme.current.mediaShade
        clip: true
        layer.enabled: root.showsPicture
        Image {
            id: image
            anchors.fill: parent
            source: root.picture
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            onStatusChanged: if (status === Image.Error) {
                if (!root.primaryFailed) root.primaryFailed = true
                else root.alternativeFailed = true
            }
        }
        Rectangle { anchors.fill: parent; color: TolvaTheme.current.mediaShade }
        TolvaIcon {
            anchors.centerIn: parent
            asset: "qrc:/assets/icons/play.svg"
            size: 56
            color: TolvaTheme.current.onMedia
        }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.open() }
    }

    TolvaButton {
        id: playButton
        objectName: "lessonVideoPlay"
        visible: !root.showsPicture
        anchors.horizontalCenter: parent.horizontalCenter
        label: root.title
        icon: "qrc:/assets/icons/play.svg"
        action: function() { root.open() }
    }
}
