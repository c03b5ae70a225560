import QtQuick

// The turned card of LearnFlashcardGallery.qml.
LearnFlashcardGallery { turned: true }
