import QtQuick

// The turned card of LearnWritingLongGallery.qml after a wrong answer in words.
LearnWritingGallery {
    turned: true
    answer: "we are going to the station this evening"
    wrongAnswer: ["we", "are", "to", "going", "the", "station", "evening", "this"]
}
