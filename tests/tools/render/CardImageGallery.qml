import QtQuick
import Tolva

// Card pictures at the phone size: a shipped picture under the automatic limit, the same
// picture at the dialogue player's 200, and cards without a picture (they take no space):
//   tolva_render tests/tools/render/CardImageGallery.qml out.png --size 390x844 [--dark]
Rectangle {
    property bool darkMode: false
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.page

    Column {
        x: 16
        y: 24
        width: parent.width - 32
        spacing: 8

        TolvaText { text: "house.png, automatic limit"; width: parent.width }
        TolvaCardImage { width: parent.width; card: ({ id: 12, image: "house.png" }) }
        TolvaText { text: "max height 200"; width: parent.width }
        TolvaCardImage { width: parent.width; maxHeight: 200; card: ({ id: 12, image: "house.png" }) }
        TolvaText { text: "no picture, a missing one and one outside the assets:"; width: parent.width }
        TolvaCardImage { width: parent.width; card: ({ id: 12 }) }
        TolvaCardImage { width: parent.width; card: ({ id: 12, image: "missing.png" }) }
        TolvaCardImage { width: parent.width; card: ({ id: 12, image: "../../sounds/x.png" }) }
        TolvaText { text: "(end)"; width: parent.width }
    }
}
