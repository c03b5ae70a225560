import QtQuick
import Tolva.Models

// The in-application browser above the application's pages while a page is open. While this
// layer is mounted, addresses given to the in-application browser open here. The screen is
// loaded by address, so the web engine it imports starts with the first page only.
Item {
    id: layer

    InAppBrowserModel { id: browser }

    Loader {
        id: browserLoader
        objectName: "inAppBrowserLoader"
        anchors.fill: parent
        onLoaded: item.forceActiveFocus()
        function follow() {
            if (!browser.shown)
                source = ""
            else if (status === Loader.Null) {
                WebEngineGate.prepare()
                setSource("qrc:/Tolva/features/exploration/InAppBrowserScreen.qml", {browser: browser})
            }
        }
        Connections {
            target: browser
            function onChanged() { browserLoader.follow() }
        }
        Component.onCompleted: follow()
    }
}
