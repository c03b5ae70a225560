import QtQuick
import QtWebEngine
import Tolva.Screens

// A web page above the application (outside lookups): the page's title and a close button over
// the page, a spinner until it first loads, the error view when it cannot load. The layer loads
// this file only while a page is open, so the web engine (imported here) stays out of start-up.
FocusScope {
    id: root
    objectName: "inAppBrowserScreen"
    property InAppBrowserModel browser: null

    readonly property TolvaThemeData theme: TolvaTheme.current
    property alias pageState: frame.pageState

    function close() {
        if (root.browser)
            root.browser.close()
    }

    focus: true
    Keys.onEscapePressed: root.close()
    Keys.onBackPressed: root.close()

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }
    Rectangle { anchors.fill: parent; color: root.theme.page }

    WebPageFrame {
        id: frame
        anchors.fill: parent
        view: web
        closeName: "inAppBrowserClose"
        onClosed: root.close()
        titleName: "inAppBrowserTitle"
        title: web.title !== "" ? web.title : (root.browser ? root.browser.host : "")
        titleStyle: root.theme.titleSmall
        subtitle: String(web.url).replace(/[?#].*$/, "")
        showProgress: web.loading
        errorName: "inAppBrowserError"
        errorMessage: Messages.texts["unavailableErrorMsg"]

        WebEngineView {
            id: web
            objectName: "inAppBrowserWebView"
            anchors.fill: parent
            backgroundColor: root.theme.page
            url: root.browser ? root.browser.address : ""
        }
    }
}
