import QtQuick

// The end view of a review that left due cards (LearnSessionEndGallery.qml).
LearnSessionEndGallery { review: true }
