import QtQuick

DesignGalleryOverlays {
    overlay: "coach"
}
