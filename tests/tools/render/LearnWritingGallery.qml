import QtQuick
import Tolva

// A writing card half answered (two pieces placed, the hint still offered), as in the write
// step; with `turned` set, the back after a wrong answer:
//   tolva_render tests/tools/render/LearnWritingGallery.qml out.png --size 390x844 [--dark]
Rectangle {
    id: page
    property bool darkMode: false
    property bool turned: false
    // The card's answer and the pieces typed (all of `wrongAnswer` when turned).
    property string answer: "la maison"
    property var typed: ["l", "a", "m"]
    property var wrongAnswer: ["l", "a", "m", "i", "a", "s", "o", "n"]
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.page

    WritingBody {
        id: writing
        anchors.fill: parent
        anchors.topMargin: 24
        categoryName: "Home"
        standalone: true
    }

    Component.onCompleted: {
        writing.model.showPreview({ id: 812, original: answer, translation: "the house",
                                    txtOriginal: "J'habite dans une petite maison.",
                                    txtTranslation: "I live in a small house." }, false, 7)
        const keys = writing.model.exercise.keys
        const typeLetter = letter => {
            for (let i = 0; i < keys.rowCount(); ++i)
                if (keys.data(keys.index(i, 0), Qt.UserRole + 1) === letter
                        && !keys.data(keys.index(i, 0), Qt.UserRole + 2)) {
                    writing.model.tapKey(i)
                    return
                }
        }
        for (const l of (turned ? wrongAnswer : typed))
            typeLetter(l)
    }
}
