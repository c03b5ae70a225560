import QtQuick
import Tolva.Learning

// The support chat above the application's pages while it is shown. The screen is loaded by
// address, so that the web engine it imports is loaded with the first chat, not at start-up.
Item {
    id: layer

    SupportChatModel { id: supportChat }

    WebPageLoader {
        objectName: "supportChatLoader"
        pageModel: supportChat
        screen: "qrc:/Tolva/Learning/features/crisp_support/SupportChatScreen.qml"
        modelProperty: "chat"
    }
}
