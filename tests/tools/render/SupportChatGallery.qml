import QtQuick
import Tolva

// The support chat over an application page, with a local sample page standing for the
// support service (its session line shows what the page received):
//   tolva_render tests/tools/render/SupportChatGallery.qml out.png --size 390x844 --wait 4000 [--dark]
// SupportChatGalleryLoading.qml and SupportChatGalleryError.qml show the other states.
Rectangle {
    id: gallery
    // "sample", "loading" (a page that never comes) or "failed" (a refused connection).
    property string page: "sample"
    property bool darkMode: false
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.page

    Column {
        x: 24
        y: 32
        width: parent.width - 48
        spacing: 12
        TolvaText { width: parent.width; textStyle: TolvaTheme.current.headlineSmall; text: Messages.texts["help"] }
        TolvaText { width: parent.width; text: Messages.texts["aboutContactIntro"] }
    }

    QtObject {
        id: sampleChat
        property bool shown: true
        property bool helpdesk: false
        property url address: gallery.page === "sample" ? Qt.resolvedUrl("support_chat_sample.html")
                            : gallery.page === "failed" ? "http://127.0.0.1:9/chat" : ""
        property string sessionScript: 'window.tolvaSupportSession = {"data":{"tolva_version":"11.17","build_number":"36",'
            + '"original":"en","translation":"fr","type_version":"-lite","card_id":"-","card_original":"-",'
            + '"card_translation":"-","request":"-","report_id":"2026-05-04T09:30:15.250Z"},"segments":["en","-lite"]};'
        signal changed()
        function close() { console.log("close") }
    }

    SupportChatScreen {
        anchors.fill: parent
        chat: sampleChat
    }
}
