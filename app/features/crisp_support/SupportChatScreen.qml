import QtQuick
import QtWebEngine
import Tolva
import Tolva.Models

// The support chat or the help centre in a web view, above the application: the whole window
// on a phone, a sheet at the window's end on a wide window. The shell loads this file only
// while the chat is shown, so the web engine (imported here only) stays out of the start-up.
// `chat` is a SupportChatModel: the page's address, its session script and closing.
FocusScope {
    id: root
    objectName: "supportChatScreen"
    property QtObject chat: null

    readonly property var theme: TolvaTheme.current
    readonly property bool wide: width >= 720
    // "loading" until the page first loads, then "ready"; "failed" when it could not load.
    property string pageState: "loading"
    // The address is given to the view once the session script is in place.
    property bool _started: false

    function close() {
        if (root.chat)
            root.chat.close()
    }

    // The session texts run when each document is created, before the page's own scripts,
    // and again in the loaded page when they change.
    function applySession() {
        web.userScripts.clear()
        const source = root.chat ? root.chat.sessionScript : ""
        if (source === "")
            return
        let script = WebEngine.script()
        script.name = "tolvaSupportSession"
        script.sourceCode = source
        script.injectionPoint = WebEngineScript.DocumentCreation
        script.worldId = WebEngineScript.MainWorld
        script.runsOnSubFrames = false
        web.userScripts.insert(script)
        if (root.pageState === "ready")
            web.runJavaScript(source)
    }

    focus: true
    Keys.onEscapePressed: root.close()
    Keys.onBackPressed: root.close()

    Connections {
        target: root.chat
        function onSessionScriptChanged() { root.applySession() }
        function onChanged() { root.pageState = "loading" }
    }
    Component.onCompleted: {
        applySession()
        _started = true
    }

    // Nothing below the chat takes presses, wheels or hovers.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Rectangle {
        anchors.fill: parent
        visible: root.wide
        color: root.theme.scrim
    }

    // The sheet's shadow on the page side.
    Rectangle {
        visible: root.wide
        anchors.right: panel.left
        width: 12
        height: root.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: root.theme.raisedShadow }
        }
    }

    Rectangle {
        id: panel
        objectName: "supportChatPanel"
        anchors.right: parent.right
        width: root.wide ? Math.min(480, Math.max(360, root.width * 0.42)) : root.width
        height: root.height
        color: root.theme.page

        Rectangle {
            id: bar
            width: parent.width
            height: root.theme.appBarHeight + 8
            color: root.theme.appBarBackground
            z: 1

            TolvaIconButton {
                id: closeButton
                objectName: "supportChatClose"
                x: 4
                width: 48
                height: 48
                anchors.verticalCenter: parent.verticalCenter
                discSize: 40
                label: Messages.texts["close"]
                icon: TolvaIcons.close
                iconSize: 22
                iconColor: root.theme.appBarForeground
                pressedFill: Qt.alpha(root.theme.onSurface, 0.12)
                onActivated: root.close()
                // Escape and the mouse's back button act through it, wherever the focus is.
                readonly property bool backControl: true
            }
            TolvaText {
                objectName: "supportChatTitle"
                anchors.left: closeButton.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.appBarTitle
                color: root.theme.appBarForeground
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                text: Messages.texts[root.chat && root.chat.helpdesk ? "help" : "contactButton"]
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: root.theme.divider
            }
        }

        WebEngineView {
            id: web
            objectName: "supportChatWebView"
            anchors.top: bar.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            backgroundColor: root.theme.page
            profile: supportProfile
            url: root._started && root.chat ? root.chat.address : ""
            onLoadingChanged: (info) => {
                if (info.status === WebEngineView.LoadSucceededStatus)
                    root.pageState = "ready"
                else if (info.status === WebEngineView.LoadFailedStatus && info.errorDomain !== WebEngineView.NoErrorDomain)
                    root.pageState = "failed"
            }
        }

        // The first load: a calm page with a spinner rather than a blank view.
        Rectangle {
            objectName: "supportChatLoading"
            anchors.fill: web
            color: root.theme.page
            visible: opacity > 0
            opacity: root.pageState === "loading" ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Column {
                anchors.centerIn: parent
                spacing: 16
                TolvaSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                }
                TolvaText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    textStyle: root.theme.bodyMedium
                    color: root.theme.onSurfaceVariant
                    text: Messages.texts["loading"]
                }
            }
        }

        // Later navigations inside the page: a thin line under the bar.
        Rectangle {
            anchors.top: web.top
            height: 2
            width: web.width * web.loadProgress / 100
            color: root.theme.primary
            visible: root.pageState === "ready" && web.loading
        }

        Rectangle {
            anchors.fill: web
            color: root.theme.page
            visible: root.pageState === "failed"
            TolvaErrorView {
                objectName: "supportChatError"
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

    // Nothing of the support pages stays on disk (cookies, cache, storage): each opening
    // starts afresh, and the e-mail in the address tells the service who writes.
    WebEngineProfile {
        id: supportProfile
        offTheRecord: true
    }
}
