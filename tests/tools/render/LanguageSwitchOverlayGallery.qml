import QtQuick

// The learning-course sheet under the switch overlay: 37 % of a download on the left (or
// alone on a phone), the applying phase without a percentage on the right of a wide window.
Item {
    id: root
    property bool darkMode: false
    LanguageSheetGallery {
        width: root.width > 900 ? root.width / 2 : root.width
        height: root.height
        darkMode: root.darkMode
        which: "learning"
        overlayFraction: 0.37
    }
    LanguageSheetGallery {
        visible: root.width > 900
        x: root.width / 2
        width: root.width / 2
        height: root.height
        darkMode: root.darkMode
        which: "account"
        overlayFraction: -2
    }
}
