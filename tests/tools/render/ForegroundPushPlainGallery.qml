import QtQuick

// The push dialog of a message without a link: the body became the title, only "Close".
ForegroundPushGallery {
    withAction: false
}
