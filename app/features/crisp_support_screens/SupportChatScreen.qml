import QtQuick
import QtWebEngine
import Tolva.Screens

// The support chat or the help centre in a web view, above the application: the whole window
// on a phone, a sheet at the window's end on a wide window. The shell loads this file only
// while the chat is shown, so the web engine (imported here only) stays out of the start-up.
// `chat` gives the page's address, its session script and closing.
FocusScope {
    id: root
    objectName: "supportChatScreen"
    property SupportChatModel chat: null

    readonly property var theme: TolvaTheme.current
    readonly property bool wide: width >= 720
    // "loading" until the page first loads, then "ready"; "failed" when it could not load.
    property alias pageState: frame.pageState
    // The address is given to the view once the session script is in place.
    property bool _started: false

    function close() {
        if (root.chat)
            root.chat.close()
    }

    // The session texts run when each document is created, before the page's own scripts,
    // and again in the loaded page when they change.
    function applySession() {
        // Qt 6.4's web engine type file uses the script collection's type without declaring it.
        web.userScripts.clear() // qmllint disable type
        const source = root.chat ? root.chat.sessionScript : ""
        if (source === "")
            return
        let script = frame.documentScript("tolvaSupportSession")
        script.sourceCode = source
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

        WebPageFrame {
            id: frame
            anchors.fill: parent
            view: web
            closeName: "supportChatClose"
            closePressedFill: Qt.alpha(root.theme.onSurface, 0.12)
            onClosed: root.close()
            titleName: "supportChatTitle"
            title: Messages.texts[root.chat && root.chat.helpdesk ? "help" : "contactButton"]
            // The first load: a calm page with a spinner rather than a blank view; later
            // navigations inside the page: a thin line under the bar.
            loadingName: "supportChatLoading"
            loadingFill: root.theme.page
            loadingText: Messages.texts["loading"]
            fadeLoading: true
            showProgress: root.pageState === "ready" && web.loading
            errorName: "supportChatError"
            errorMessage: Messages.texts["unavailableErrorMsg"]

            WebEngineView {
                id: web
                objectName: "supportChatWebView"
                anchors.fill: parent
                backgroundColor: root.theme.page
                profile: supportProfile
                url: root._started && root.chat ? root.chat.address : ""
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
