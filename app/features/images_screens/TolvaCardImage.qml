import QtQuick
import Tolva.Screens

// A card's picture: a shipped file or a remote image, no higher than the height limit, with 16
// of padding below. Takes no space when the card has no picture, pictures are off in the
// settings, or the picture cannot be loaded.
Item {
    id: root
    objectName: "cardImage"

    // The card as a map with "id" and "image".
    property var card: null
    // None below 0: the limit then follows the window (autoMaxHeight).
    property real maxHeight: -1

    readonly property bool hasMaxHeight: maxHeight >= 0
    // Qt's type files declare Qt.inputMethod as a bare QObject, which no typed property accepts.
    readonly property var inputMethod: Qt.inputMethod
    readonly property real keyboardInset: inputMethod.visible ? inputMethod.keyboardRectangle.height : 0
    readonly property real heightLimit: hasMaxHeight
                                        ? maxHeight
                                        : model.autoMaxHeight(Window.height > 0 ? Window.height : 844, keyboardInset)
    readonly property bool loading: model.kind === "remote" && picture.status === Image.Loading
    readonly property bool shown: model.enabled && model.kind !== "none"
                                  && (picture.status === Image.Ready || loading)
    readonly property real pictureHeight: {
        if (loading)
            return Math.min(hasMaxHeight ? maxHeight : 140, heightLimit)
        if (hasMaxHeight)
            return maxHeight
        const natural = picture.sourceSize.width > 0
                ? width * picture.sourceSize.height / picture.sourceSize.width : 0
        return Math.min(natural, heightLimit)
    }

    implicitWidth: shown ? picture.sourceSize.width : 0
    implicitHeight: shown ? pictureHeight + 16 : 0
    height: implicitHeight
    clip: true

    CardImageModel {
        id: model
        card: root.card || ({})
    }

    Image {
        id: picture
        objectName: "cardImagePicture"
        visible: root.shown && !root.loading
        width: root.width
        height: root.pictureHeight
        fillMode: Image.PreserveAspectFit
        asynchronous: model.kind === "remote"
        cache: true
        source: model.enabled && model.kind !== "none" ? model.source : ""
    }

    TolvaSpinner {
        objectName: "cardImageSpinner"
        visible: root.loading
        size: 40
        anchors.horizontalCenter: parent.horizontalCenter
        y: (root.pictureHeight - height) / 2
    }
}
