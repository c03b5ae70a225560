import QtQuick
import Tolva.Screens

// The in-application browser above the application's pages while a page is open. While this
// layer is mounted, addresses given to the in-application browser open here. The screen is
// loaded by address, so the web engine it imports starts with the first page only.
Item {
    id: layer

    InAppBrowserModel { id: browser }

    WebPageLoader {
        objectName: "inAppBrowserLoader"
        pageModel: browser
        screen: "qrc:/Tolva/Screens/features/exploration_screens/InAppBrowserScreen.qml"
        modelProperty: "browser"
    }
}
