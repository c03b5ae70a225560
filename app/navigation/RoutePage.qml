import QtQuick
import Tolva
import Tolva.Models

// One page of the router: the screen its location builds. A built screen gets the page (its
// `args`, `location`) and its key; screens not built yet show the neutral pending page; unknown
// or malformed locations the not-found page. Pages marked so keep the display on while shown.
Item {
    id: root
    property var page: ({})
    property string pageKey
    readonly property bool notFound: page.screen === "NotFound"
    readonly property url screenSource: page.source || ""

    Rectangle { anchors.fill: parent; color: TolvaTheme.current.page }

    Loader {
        id: screenLoader
        anchors.fill: parent
        active: !root.notFound && root.screenSource.toString() !== ""
        Component.onCompleted: {
            if (active)
                setSource(root.screenSource, {page: root.page, pageKey: root.pageKey})
        }
    }
    Loader {
        anchors.fill: parent
        active: !screenLoader.active
        sourceComponent: root.notFound ? notFoundPage : pendingPage
    }
    Loader { active: root.page.keepAwake === true; sourceComponent: Component { KeepScreenAwake {} } }

    Component { id: notFoundPage; NotFoundPage { location: root.page.location || "" } }
    Component { id: pendingPage; PendingScreenPage { location: root.page.location || ""; screen: root.page.screen || "" } }
}
