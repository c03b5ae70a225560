import QtQuick
import Tolva.Screens

// An academy page opened by the application (its address and title come with the push).
AuthenticatedWebView {
    objectName: "academyPageScreen"
    property var page: ({})
    property string pageKey
    title: page.args ? page.args.title : ""
    Component.onCompleted: model.startAcademyPage(page.args ? page.args.address : "")
}
