import QtQuick
import QtQuick.Controls.Basic
import Tolva
import Tolva.Models

// One page of the router: the screen its location builds (the screen registry names its
// component). A built screen gets the page (its `args`, `location`), its key and, when it
// declares `routeSettled`, whether its entrance is over. Screens not built yet show the neutral
// pending page; unknown or malformed locations the not-found page. Pages marked so keep the
// display on while shown.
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
        id: screen
        objectName: "routeScreen"
        anchors.fill: parent
        focus: true
        function load() {
            if (!root.notFound && root.component !== "")
                setSource(root.component, {page: root.page, pageKey: root.pageKey})
        }
        Component.onCompleted: load()
    }
    Connections {
        target: root
        function onComponentChanged() { screen.load() }
    }
    Binding {
        target: screen.item
        property: "routeSettled"
        value: root.settled
        when: screen.item !== null && "routeSettled" in screen.item
    }
    Loader { active: root.page.keepAwake === true; sourceComponent: Component { KeepScreenAwake {} } }

    Component { id: notFoundPage; NotFoundPage { location: root.page.location || "" } }
    Component { id: pendingPage; PendingScreenPage { location: root.page.location || ""; screen: root.page.screen || "" } }
}
