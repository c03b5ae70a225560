import QtQuick
import QtQuick.Controls.Basic
import Tolva
import Tolva.Models

// One page of the router: the screen its location builds (the screen registry names its
// component). A built screen gets the page (its `args`, `location`), its key and, when it
// declares `routeSettled`, whether its entrance is over. Screens not built yet show the neutral
// pending page; unknown or malformed locations the not-found page; a screen whose model failed
// to load its error state. Pages marked so keep the display on while shown.
Item {
    id: root
    property var page: ({})
    property string pageKey
    readonly property bool notFound: page.screen === "NotFound"
    readonly property string component: page.component || ""
    // The page's entrance transition is over (or it had none).
    readonly property bool settled: StackView.view === null || StackView.status === StackView.Active

    Rectangle { anchors.fill: parent; color: TolvaTheme.current.page }

    Loader {
        id: fallback
        anchors.fill: parent
        active: root.notFound || root.component === ""
        sourceComponent: root.notFound ? notFoundPage : pendingPage
    }
    Loader {
        id: screenLoader
        objectName: "routeScreen"
        anchors.fill: parent
        focus: true
        visible: !health.failed
        function load() {
            if (!root.notFound && root.component !== "")
                setSource(root.component, {page: root.page, pageKey: root.pageKey})
        }
        // A new screen, with new models, in place of the one that failed.
        function reload() {
            setSource("")
            load()
        }
        Component.onCompleted: load()
    }
    // A screen whose model could not read what it needs shows its error state in its place,
    // with a way back and a retry.
    TrackedErrorViewModel { id: errorTracker }
    ScreenLoadWatch { id: health; screen: screenLoader.item; tracker: errorTracker }
    RouterModel { id: pageRouter }
    Loader {
        objectName: "routeScreenError"
        anchors.fill: parent
        active: health.failed
        sourceComponent: Component {
            Item {
                TolvaAppBar {
                    id: errorBar
                    showBack: true
                    onBack: {
                        if (!pageRouter.pop())
                            pageRouter.go("/")
                    }
                }
                TrackedErrorView {
                    anchors.top: errorBar.bottom
                    anchors.bottom: parent.bottom
                    width: parent.width
                    tracker: errorTracker
                    screen: root.page.name || ""
                    message: Messages.texts.flashcardsSaveErrorMSG
                    actionLabel: Messages.texts.btnRetryNow
                    onAction: screenLoader.reload()
                }
            }
        }
    }
    Connections {
        target: root
        function onComponentChanged() { screenLoader.load() }
    }
    Binding {
        target: screenLoader.item
        property: "routeSettled"
        value: root.settled
        when: screenLoader.item !== null && "routeSettled" in screenLoader.item
    }
    Loader { active: root.page.keepAwake === true; sourceComponent: Component { KeepScreenAwake {} } }

    Component { id: notFoundPage; NotFoundPage { location: root.page.location || "" } }
    Component { id: pendingPage; PendingScreenPage { location: root.page.location || ""; screen: root.page.screen || "" } }
}
