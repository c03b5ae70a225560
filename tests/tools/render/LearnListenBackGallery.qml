import QtQuick

// The turned card of LearnListenGallery.qml.
LearnListenGallery { turned: true }
