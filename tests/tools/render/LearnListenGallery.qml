import QtQuick
import Tolva

// A listen-and-repeat card, front (only the buttons) or, with `turned`, back:
//   tolva_render tests/tools/render/LearnListenGallery.qml out.png --size 390x844 [--dark]
Rectangle {
    property bool darkMode: false
    property bool turned: false
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.page

    ListenRepeatBody {
        id: listen
        anchors.fill: parent
        anchors.topMargin: 24
        categoryName: "Greetings"
        standalone: true
    }
    Component.onCompleted: listen.model.showPreview({ id: 77, original: "Bonjour, comment ça va ?",
                                                      translation: "Hello, how are you?" }, turned, 4)
}
