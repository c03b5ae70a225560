import QtQuick
import Tolva.Core

// The error view that records what the learner saw: the first time it is shown it reports
// "error_shown" (screen and error type) and marks an error for the review prompt. The screen's
// model gives the tracker holding the error; without one, the error type stays empty.
TolvaErrorView {
    id: root
    property TrackedErrorViewModel tracker: TrackedErrorViewModel {}
    // The name of the current route ("unknown" when it has none).
    property string screen
    property string actionLabel
    signal action()

    retryLabel: actionLabel
    onRetry: action()

    Binding {
        target: root.tracker
        property: "screen"
        value: root.screen
        when: root.screen !== ""
    }
    Component.onCompleted: tracker.shown()
}
