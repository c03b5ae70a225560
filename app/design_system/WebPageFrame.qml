import QtQuick
import QtWebEngine
import Tolva.Core

// What the application's web pages share around their view: the bar with a close control
// (when `closeName` is set; else the page has its own bar above the frame), the page's area
// (the view is the frame's child), a thin progress line, the cover with a spinner while the
// page loads, and the error view with a retry.
Item {
    id: frame
    default property alias content: area.data
    // The page's view: the frame follows its loads (pageState) and reloads it on a retry.
    // Without it the page sets pageState and answers `retry` itself.
    property WebEngineView view: null
    // "loading", "ready" or "failed".
    property string pageState: "loading"
    // The bar: its close control, the page's title and, when given, a line under it.
    property string closeName
    property string title
    property string titleName
    property TolvaTextStyle titleStyle: theme.appBarTitle
    property var subtitle: null
    property color closePressedFill: theme.surfaceContainerHighest
    // The line under the bar while a later navigation loads (progress 0 to 100).
    property bool showProgress: false
    property real progress: view ? view.loadProgress : 0
    property string loadingName
    property color loadingFill: "transparent"
    property string loadingText
    property bool fadeLoading: false
    property string errorName
    property string errorMessage
    signal closed()
    signal retry()
    readonly property TolvaThemeData theme: TolvaTheme.current

    Connections {
        target: frame.view
        function onLoadingChanged(info) {
            if (info.status === WebEngineView.LoadSucceededStatus)
                frame.pageState = "ready"
            else if (info.status === WebEngineView.LoadFailedStatus && info.errorDomain !== WebEngineView.NoErrorDomain)
                frame.pageState = "failed"
        }
    }
    onRetry: {
        if (frame.view) {
            frame.pageState = "loading"
            frame.view.reload()
        }
    }

    // A script of the page's main frame that runs when each document is created, before the
    // page's own scripts.
    function documentScript(name) {
        let script = WebEngine.script()
        script.name = name
        // The enums of WebEngineScript are unknown to Qt 6.4's qmllint: the installed type file declares
        // two types of that C++ name (the value type and its enums).
        // qmllint disable unqualified
        script.injectionPoint = WebEngineScript.DocumentCreation
        script.worldId = WebEngineScript.MainWorld
        // qmllint enable unqualified
        script.runsOnSubFrames = false
        return script
    }

    Rectangle {
        id: bar
        visible: frame.closeName !== ""
        width: parent.width
        height: visible ? frame.theme.appBarHeight + 8 : 0
        color: frame.theme.appBarBackground
        z: 1
        TolvaIconButton {
            id: closeButton
            objectName: frame.closeName
            x: 4
            width: 48
            height: 48
            anchors.verticalCenter: parent.verticalCenter
            discSize: 40
            label: Messages.texts["close"]
            icon: TolvaIcons.close
            iconSize: 22
            iconColor: frame.theme.appBarForeground
            pressedFill: frame.closePressedFill
            onActivated: frame.closed()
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
                objectName: frame.titleName
                width: parent.width
                textStyle: frame.titleStyle
                color: frame.theme.appBarForeground
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                text: frame.title
            }
            TolvaText {
                visible: frame.subtitle !== null
                width: parent.width
                textStyle: frame.theme.bodySmall
                color: frame.theme.onSurfaceVariant
                wrapMode: Text.NoWrap
                elide: Text.ElideMiddle
                text: frame.subtitle || ""
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: frame.theme.divider }
    }

    Item {
        id: area
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
    }

    Rectangle {
        objectName: frame.loadingName
        anchors.fill: area
        color: frame.loadingFill
        visible: opacity > 0
        opacity: frame.pageState === "loading" ? 1 : 0
        Behavior on opacity { enabled: frame.fadeLoading; NumberAnimation { duration: 200 } }
        Column {
            anchors.centerIn: parent
            spacing: 16
            TolvaSpinner {
                anchors.horizontalCenter: parent.horizontalCenter
                running: parent.visible
            }
            TolvaText {
                visible: text !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                textStyle: frame.theme.bodyMedium
                color: frame.theme.onSurfaceVariant
                text: frame.loadingText
            }
        }
    }

    Rectangle {
        anchors.top: area.top
        height: 2
        width: area.width * frame.progress / 100
        color: frame.theme.primary
        visible: frame.showProgress
    }

    Rectangle {
        anchors.fill: area
        color: frame.theme.page
        visible: frame.pageState === "failed"
        TolvaErrorView {
            objectName: frame.errorName
            anchors.fill: parent
            message: frame.errorMessage
            retryLabel: Messages.texts["btnRetryNow"]
            onRetry: frame.retry()
        }
    }
}
