import QtQuick
import Tolva.Screens

// "/tolvachat": the conversation-practice page, signed in with the account's e-mail.
AuthenticatedWebView {
    objectName: "tolvachatScreen"
    property var page: ({})
    property string pageKey
    title: Messages.texts.productChatName
    Component.onCompleted: model.startTolvachat()
}
