import QtQuick

// The turned card of LearnSessionBodyGallery.qml.
LearnSessionBodyGallery { turned: true }
