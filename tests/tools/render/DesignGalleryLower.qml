import QtQuick

// The lower part of the gallery, for the phone size.
DesignGallery {
    scroll: 820
}
