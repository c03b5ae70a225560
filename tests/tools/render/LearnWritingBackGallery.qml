import QtQuick

// The turned card of LearnWritingGallery.qml.
LearnWritingGallery { turned: true }
