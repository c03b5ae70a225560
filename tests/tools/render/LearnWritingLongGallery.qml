import QtQuick

// A writing card whose answer takes two lines: words are never cut between lines.
LearnWritingGallery {
    answer: "in the evening"
    typed: ["i", "n", "t"]
}
