import QtQuick
import Tolva

// A lesson page of the shipped course (the irregular verbs), as the lesson screen frames it.
// Reads the shipped content with XMLHttpRequest: render with QML_XHR_ALLOW_FILE_READ=1.
Rectangle {
    id: root
    width: 390
    height: 844
    property bool darkMode: false
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.page
    property string lessonId: "401900"

    TolvaAppBar {
        id: bar
        title: "Leçon : les verbes irréguliers"
    }
    TolvaLessonContent {
        id: page
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        topMargin: 16
        bottomMargin: 20
        columnWidth: Math.min(width - 32, 720)
    }
    Component.onCompleted: {
        const request = new XMLHttpRequest()
        request.open("GET", "qrc:/assets/content/tolva_content_fr_en.json", false)
        request.send()
        const cards = JSON.parse(request.responseText).cards
        for (const card of cards) {
            if (String(card.id) === root.lessonId)
                page.lesson.html = card.en
        }
    }
}
