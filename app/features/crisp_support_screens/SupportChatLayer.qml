import QtQuick
import Tolva.Screens

// The support chat above the application's pages while it is shown. The screen is loaded by
// address, so that the web engine it imports is loaded with the first chat, not at start-up.
Item {
    id: layer

    SupportChatModel { id: supportChat }

    WebPageLoader {
        objectName: "supportChatLoader"
        pageModel: supportChat
        screen: "qrc:/Tolva/Screens/features/crisp_support_screens/SupportChatScreen.qml"
        modelProperty: "chat"
    }
}
