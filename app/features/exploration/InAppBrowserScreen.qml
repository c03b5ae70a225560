import QtQuick
import QtWebEngine
import Tolva
import Tolva.Models

// A web page above the application (outside lookups): the page's title and a close button over
// the page, a spinner until it first loads, the error view when it cannot load. The layer loads
// this file only while a page is open, so the web engine (imported here) stays out of start-up.
FocusScope {
    id: root
    objectName: "inAppBrowserScreen"
    property QtObject browser: null

    readonly property var theme: TolvaTheme.current
    property string pageState: "loading"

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

    Rectangle {
        id: bar
        width: parent.width
        height: root.theme.appBarHeight + 8
        color: root.theme.appBarBackground
        z: 1
        TolvaIconButton {
            id: closeButton
            objectName: "inAppBrowserClose"
            x: 4
            width: 48
            height: 48
            anchors.verticalCenter: parent.verticalCenter
            discSize: 40
            label: Messages.texts["close"]
            icon: TolvaIcons.close
            iconSize: 22
            iconColor: root.theme.appBarForeground
            onActivated: root.close()
            // Escape and the mouse's back button act through it, wherever the focus is.
            readonly property bool backControl: true
        }
        Column {
            anchors.left: closeButton.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            TolvaText {
                objectName: "inAppBrowserTitle"
                width: parent.width
                textStyle: root.theme.titleSmall
                color: root.theme.appBarForeground
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                text: web.title !== "" ? web.title : (root.browser ? root.browser.host : "")
            }
            TolvaText {
                width: parent.width
                textStyle: root.theme.bodySmall
                color: root.theme.onSurfaceVariant
                wrapMode: Text.NoWrap
                elide: Text.ElideMiddle
                text: web.url.toString().replace(/[?#].*$/, "")
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: root.theme.divider }
    }

    WebEngineView {
        id: web
        objectName: "inAppBrowserWebView"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        backgroundColor: root.theme.page
        url: root.browser ? root.browser.address : ""
        onLoadingChanged: (info) => {
            if (info.status === WebEngineView.LoadSucceededStatus)
                root.pageState = "ready"
            else if (info.status === WebEngineView.LoadFailedStatus && info.errorDomain !== WebEngineView.NoErrorDomain)
                root.pageState = "failed"
        }
    }
    Rectangle {
        anchors.top: web.top
        height: 2
        width: web.width * web.loadProgress / 100
        color: root.theme.primary
        visible: web.loading
    }
    TolvaSpinner {
        anchors.centerIn: web
        visible: root.pageState === "loading"
        running: visible
    }
    Rectangle {
        anchors.fill: web
        color: root.theme.page
        visible: root.pageState === "failed"
        TolvaErrorView {
            objectName: "inAppBrowserError"
            anchors.fill: parent
            message: Messages.texts["unavailableErrorMsg"]
            retryLabel: Messages.texts["btnRetryNow"]
            onRetry: {
                root.pageState = "loading"
                web.reload()
            }
        }
    }
}
