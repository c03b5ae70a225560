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

    // The keyboard goes into the page that comes (pushed, or shown again when the page above it
    // goes): back to what had the focus in it, else to its screen's main action (`mainAction`,
    // which may come with the screen's data), else to the screen itself, so that its keys work
    // and Tab starts there. A ring shows when the keyboard is in use.
    property Item lastFocus: null
    function holds(item) {
        for (let p = item; p; p = p.parent) {
            if (p === root)
                return true
        }
        return false
    }
    function usable(item) {
        return !!item && item !== screen.item && item.visible && item.enabled && holds(item)
    }
    // Whether `item` holds this page (a navigator's page around it).
    function around(item) {
        for (let p = root.parent; p; p = p.parent) {
            if (p === item)
                return true
        }
        return false
    }
    // The keyboard is nowhere a learner can use it: on no item, on a page that went away, on
    // what holds this page, or on this page without a control of it having it.
    function keyboardIdle() {
        const focused = Window.activeFocusItem
        if (!focused || focused === Window.contentItem || !focused.visible)
            return true
        if (focused.activeFocusOnTab)
            return false
        return holds(focused) || around(focused)
    }
    function enter() {
        if (!screen.item || !root.visible || !root.settled || !keyboardIdle())
            return
        const main = screen.item.mainAction
        const target = usable(lastFocus) ? lastFocus : usable(main) ? main : null
        if (target)
            target.forceActiveFocus(TolvaKeyboard.focusReason)
        else if (!holds(Window.activeFocusItem) || Window.activeFocusItem === root)
            screen.item.forceActiveFocus(Qt.OtherFocusReason)
    }
    onActiveFocusChanged: if (activeFocus) Qt.callLater(enter)
    onSettledChanged: if (settled) Qt.callLater(enter)
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            const item = root.Window.activeFocusItem
            // Controls only (not a loader or a list that passes the keys on).
            if (root.usable(item) && item.activeFocusOnTab)
                root.lastFocus = item
            else if (item && !item.activeFocusOnTab && root.around(item))
                Qt.callLater(root.enter)
        }
    }
    Connections {
        target: screen.item
        ignoreUnknownSignals: true
        function onMainActionChanged() { root.enter() }
    }
    // A main action that can be used only later (its page slides in) takes the keyboard then.
    readonly property bool mainUsable: !!screen.item && !!screen.item.mainAction && screen.item.mainAction.enabled
                                       && screen.item.mainAction.visible
    onMainUsableChanged: if (mainUsable) enter()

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
        onLoaded: Qt.callLater(root.enter)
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
