import QtQuick
import QtWebChannel
import Tolva.Screens

// A web-platform page inside the application: the app bar with the title, the page once its
// signed-in address is known, a spinner while it loads (or while the page asks for it) and
// the error view with a retry. The screens that use it start the model: startTolvachat() or
// startAcademyPage(address). Loaded by address with its screen, so the web engine it imports
// comes with the first web page.
Item {
    id: root
    objectName: "authenticatedWebView"
    property string title
    property alias model: viewModel
    readonly property var theme: TolvaTheme.current
    // The view of the current attempt (null before its address is known or after a failure).
    readonly property AuthenticatedWebPage webView: webLoader.item as AuthenticatedWebPage

    AuthenticatedWebViewModel {
        id: viewModel
        title: root.title
        onExternalLinkRequested: function(url) {
            TolvaModal.showDialog(root, {title: Messages.texts.openExternalLinkMSG,
                                         confirmLabel: Messages.texts.yes, cancelLabel: Messages.texts.no})
                .then(function(confirmed) {
                    if (confirmed === true)
                        viewModel.openExternal(url)
                })
        }
        onForwardingRequested: {
            if (root.webView)
                root.webView.runJavaScript(viewModel.forwardingScript)
        }
    }
    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        objectName: "webViewAppBar"
        title: root.title
        showBack: true
        onBack: navigation.back()
    }

    // The page's bridge: its messages reach the model with the attempt and the address shown.
    QtObject {
        id: bridge
        // Qt 6.4's web channel type file gives this attached id the type "string", not QString.
        WebChannel.id: "TolvaBridge" // qmllint disable type
        function postMessage(message) {
            const view = root.webView
            if (view)
                viewModel.bridgeMessage(view.attempt, String(message), view.url)
        }
    }
    WebChannel {
        id: channel
        registeredObjects: [bridge]
    }

    Loader {
        id: webLoader
        objectName: "webViewLoader"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        // The engine's shared context first (made here under the software scene graph).
        active: WebEngineGate.ready && String(viewModel.url) !== "" && !viewModel.failed
        // The page is made from its file with what it reports to, each time the loader is active.
        Component.onCompleted: {
            WebEngineGate.prepare()
            setSource("qrc:/Tolva/Screens/features/web_platforms_screens/AuthenticatedWebPage.qml",
                      {pageModel: viewModel, channel: channel, frame: frame})
        }
    }

    WebPageFrame {
        id: frame
        anchors.fill: webLoader
        pageState: viewModel.failed ? "failed" : viewModel.loading ? "loading" : "ready"
        loadingName: "webViewLoading"
        loadingFill: root.webView ? "transparent" : root.theme.page
        errorName: "webViewError"
        errorMessage: Messages.texts.msgProblemLoadingPage
        onRetry: viewModel.retry()
    }
}
