import QtQuick
import QtWebChannel
import QtWebEngine
import Tolva.Learning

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
    readonly property var webView: webLoader.item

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
            if (webLoader.item)
                webLoader.item.runJavaScript(viewModel.forwardingScript)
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
        WebChannel.id: "TolvaBridge"
        function postMessage(message) {
            const view = webLoader.item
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
        active: WebEngineGate.ready && viewModel.url.toString() !== "" && !viewModel.failed
        Component.onCompleted: WebEngineGate.prepare()
        sourceComponent: Component {
            WebEngineView {
                id: web
                objectName: "academyWebView"
                property int attempt: -1
                backgroundColor: root.theme.page
                profile: WebEngineProfile {
                    storageName: viewModel.profileName
                    persistentStoragePath: viewModel.storagePath
                    persistentCookiesPolicy: WebEngineProfile.AllowPersistentCookies
                }
                // The channel is exposed to the academy's own pages only.
                webChannel: viewModel.isAcademyPage(web.url) ? channel : null
                onLoadingChanged: function(info) {
                    if (info.status === WebEngineView.LoadStartedStatus)
                        viewModel.pageStarted(web.attempt)
                    else if (info.status === WebEngineView.LoadSucceededStatus)
                        viewModel.pageFinished(web.attempt)
                    else if (info.status === WebEngineView.LoadFailedStatus && info.errorDomain !== WebEngineView.NoErrorDomain)
                        viewModel.pageError(web.attempt, info.errorCode, info.errorString)
                }
                onLoadProgressChanged: viewModel.pageProgress(web.attempt, loadProgress)
                Component.onCompleted: {
                    attempt = viewModel.attempt
                    let channelScript = frame.documentScript("tolvaChannel")
                    channelScript.sourceUrl = "qrc:///qtwebchannel/qwebchannel.js"
                    let bridgeScript = frame.documentScript("tolvaBridge")
                    bridgeScript.sourceCode = viewModel.bridgeScript
                    userScripts.insert(channelScript)
                    userScripts.insert(bridgeScript)
                    url = viewModel.url
                }
            }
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
