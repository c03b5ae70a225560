import QtQuick
import Tolva.Models

// The support chat above the application's pages while it is shown. The screen is loaded by
// address, so that the web engine it imports is loaded with the first chat, not at start-up.
Item {
    id: layer

    SupportChatModel { id: supportChat }

    Loader {
        id: supportChatLoader
        objectName: "supportChatLoader"
        anchors.fill: parent
        onLoaded: item.forceActiveFocus()
        function follow() {
            if (!supportChat.shown)
                source = ""
            else if (status === Loader.Null) {
                WebEngineGate.prepare()
                setSource("qrc:/Tolva/features/crisp_support/SupportChatScreen.qml", {chat: supportChat})
            }
        }
        Connections {
            target: supportChat
            function onChanged() { supportChatLoader.follow() }
        }
        Component.onCompleted: follow()
    }
}
