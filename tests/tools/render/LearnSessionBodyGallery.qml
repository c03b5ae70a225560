import QtQuick
import Tolva

// The learn page's flashcard body over a preview card, front or (with `turned`) back:
//   tolva_render tests/tools/render/LearnSessionBodyGallery.qml out.png --size 390x844 [--dark]
Rectangle {
    id: page
    property bool darkMode: false
    property bool turned: false
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.isDark ? TolvaTheme.current.page : "#F3F3F8"

    LearnDecoBackground { anchors.fill: parent }
    LearnFlashcardBody {
        id: body
        anchors.horizontalCenter: parent.horizontalCenter
        y: 56
        width: Math.min(parent.width, 600)
        height: parent.height - 56
        mode: "review"
        categoryName: "Food & drinks"
        standalone: true
        Component.onCompleted: model.showPreview({id: 5, original: "la fraise", translation: "the strawberry",
                                                  txtOriginal: "J'ai cueilli des <b>fraises</b> ce matin.",
                                                  txtTranslation: "I picked <b>strawberries</b> this morning."},
                                                 page.turned, 12)
    }
}
