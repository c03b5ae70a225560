import QtQuick
import Tolva

// The end view of a learning session with an unlocked bonus (`review` for a review that left
// due cards):
//   tolva_render tests/tools/render/LearnSessionEndGallery.qml out.png --size 390x844 [--dark]
Rectangle {
    id: page
    property bool darkMode: false
    property bool review: false
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.isDark ? TolvaTheme.current.page : "#F3F3F8"

    LearnSessionEndView {
        anchors.fill: parent
        anchors.topMargin: 56
        mode: page.review ? "review" : "learnNewCards"
        standalone: true
        Component.onCompleted: model.showPreview({known: 128, mature: 34, streak: 4, toReviewNow: 7, toReviewTomorrow: 18,
                                                  knownIn3Months: 640, avgTimeByDaySeconds: 745},
                                                 page.review ? {} : {cardId: 3, title: "Bonus: <b>At the market</b>",
                                                                     subtitle: "A dialogue to listen to"})
    }
}
