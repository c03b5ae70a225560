import QtQuick
import Tolva
import Tolva.Models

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
    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: page.height + 32
        clip: true
        Rectangle {
            x: Math.max(12, (parent.width - 720) / 2)
            y: 12
            width: Math.min(parent.width - 24, 720)
            height: page.height + 24
            radius: 16
            color: TolvaTheme.current.surface
            TolvaLessonContent {
                id: page
                x: 16
                y: 8
                width: parent.width - 32
            }
        }
    }
    Component.onCompleted: {
        const request = new XMLHttpRequest()
        request.open("GET", "qrc:/assets/content/tolva_content_fr_en.json", false)
        request.send()
        const cards = JSON.parse(request.responseText).cards
        for (const card of cards) {
            if (String(card.id) === root.lessonId)
                page.model.html = card.en
        }
    }
}
