pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Core

// The standard view of an asynchronous value. The screen's model says what to show
// (`shown`: TolvaAsyncViewState.Spinner, Error or Data; data stays shown while it recomputes,
// and so does an error); `wrapper`, when set, frames the spinner and the error view: it is a
// Component with a `content` Component property, bound to this file (make it with a TolvaSlot,
// not a Loader).
Item {
    id: root
    property int shown: TolvaAsyncViewState.Spinner
    property Component dataComponent
    property Component wrapper
    property bool compact: false
    property TrackedErrorViewModel tracker: TrackedErrorViewModel {}
    // The screen it shows, for the log and the error's report: its route page's screen unless
    // given (a view that no page holds, or one that reports under another name).
    property string screen
    signal retry()

    function shownScreen(): string {
        if (root.screen !== "")
            return root.screen
        for (let p = root.parent; p; p = p.parent) {
            if (p["routePage"] === true)
                return p["page"]["screen"] || ""
        }
        return ""
    }

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    Component {
        id: spinner
        Item {
            implicitWidth: 40
            implicitHeight: 40
            TolvaSpinner { anchors.centerIn: parent; size: 40 }
        }
    }
    Component {
        id: errorView
        TrackedErrorView {
            tracker: root.tracker
            screen: root.shownScreen()
            message: Messages.texts.flashcardsSaveErrorMSG
            actionLabel: Messages.texts.btnRetryNow
            icon: TolvaIcons.errorOutline
            compact: root.compact
            onAction: root.retry()
        }
    }
    readonly property Component stateComponent: shown === TolvaAsyncViewState.Data ? root.dataComponent
                                               : shown === TolvaAsyncViewState.Error ? errorView : spinner

    // "<screen> shown" once the data is laid out, for the start-up benchmarks
    // ("tolva.screens.info=true" in QT_LOGGING_RULES); silent otherwise.
    LoggingCategory {
        id: screensLog
        name: "tolva.screens"
        defaultLogLevel: LoggingCategory.Warning
    }

    // A slot rather than a Loader: screens bind their components (pragma ComponentBehavior:
    // Bound), which Qt 6.4's Loader refuses to make.
    TolvaSlot {
        id: loader
        anchors.fill: parent
        fill: true
        sourceComponent: root.shown !== TolvaAsyncViewState.Data && root.wrapper ? root.wrapper : root.stateComponent
        onItemChanged: {
            if (!item)
                return
            if (root.shown !== TolvaAsyncViewState.Data && root.wrapper && item.hasOwnProperty("content"))
                item.content = root.stateComponent
            if (root.shown === TolvaAsyncViewState.Data) {
                const screen = root.shownScreen()
                if (screen !== "")
                    console.info(screensLog, screen + " shown")
            }
        }
    }
}
