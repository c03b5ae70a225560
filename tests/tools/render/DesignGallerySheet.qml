import QtQuick

DesignGalleryOverlays {
    overlay: "sheet"
}
