import QtQuick

DesignGalleryOverlays {
    overlay: "dialog"
}
