import QtQuick
import Tolva

// "/tolvachat": the conversation-practice page, signed in with the account's e-mail.
AuthenticatedWebView {
    objectName: "tolvachatScreen"
    property var page: ({})
    property string pageKey
    title: "TolvaChat-AI"
    Component.onCompleted: model.startTolvachat()
}
