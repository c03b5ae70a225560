import QtQuick
import QtWebChannel
import QtWebEngine
import Tolva.Screens

// The page of one attempt of an AuthenticatedWebView, made by its loader with the view's model,
// bridge channel and frame. What the page reports goes to the model with the attempt it was
// made for.
WebEngineView {
    id: web
    objectName: "academyWebView"
    property AuthenticatedWebViewModel pageModel: null
    property WebChannel channel: null
    property WebPageFrame frame: null
    property int attempt: -1

    backgroundColor: TolvaTheme.current.page
    profile: WebEngineProfile {
        storageName: web.pageModel.profileName
        persistentStoragePath: web.pageModel.storagePath
        persistentCookiesPolicy: WebEngineProfile.AllowPersistentCookies
    }
    // The channel is exposed to the academy's own pages only.
    webChannel: web.pageModel.isAcademyPage(web.url) ? web.channel : null
    onLoadingChanged: function(info) {
        if (info.status === WebEngineView.LoadStartedStatus)
            web.pageModel.pageStarted(web.attempt)
        else if (info.status === WebEngineView.LoadSucceededStatus)
            web.pageModel.pageFinished(web.attempt)
        else if (info.status === WebEngineView.LoadFailedStatus && info.errorDomain !== WebEngineView.NoErrorDomain)
            web.pageModel.pageError(web.attempt, info.errorCode, info.errorString)
    }
    onLoadProgressChanged: web.pageModel.pageProgress(web.attempt, web.loadProgress)
    Component.onCompleted: {
        attempt = web.pageModel.attempt
        let channelScript = web.frame.documentScript("tolvaChannel")
        channelScript.sourceUrl = "qrc:///qtwebchannel/qwebchannel.js"
        let bridgeScript = web.frame.documentScript("tolvaBridge")
        bridgeScript.sourceCode = web.pageModel.bridgeScript
        userScripts.insert(channelScript)
        userScripts.insert(bridgeScript)
        url = web.pageModel.url
    }
}
