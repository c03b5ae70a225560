pragma ComponentBehavior: Bound
import QtQuick
import Tolva

// One page of the router: the screen its location builds (the screen registry names its
// component). A built screen gets the page (its `args`, `location`), its key and, when it
// declares `routeSettled`, whether its entrance is over. Screens not built yet show the neutral
// pending page; unknown or malformed locations the not-found page; a screen whose model failed
// to load its error state. Pages marked so keep the display on while shown. A focus scope:
// while the keyboard is anywhere in the page, the page says it has the focus, so a screen reader
// names the page around what has it (a screen that reads as nothing included).
FocusScope {
    id: root
    property var page: ({})
    property string pageKey
    readonly property bool notFound: page.screen === "NotFound"
    readonly property string component: page.component || ""
    // The page's entrance is over and it is its navigator's top page (a page that is not a
    // navigator's own is settled).
    readonly property NavigatorView navigator: root.parent as NavigatorView
    readonly property bool settled: !navigator || navigator.activeItem === root

    // A screen reader names the page by its title, which it says as the keyboard comes into
    // the page: the screen's `pageTitle` when it declares one, else the title of its app bar.
    property Text titleItem: null
    readonly property string title: {
        const screen = screenLoader.item
        if (screen && typeof screen["pageTitle"] === "string")
            return screen["pageTitle"]
        return titleItem ? titleItem.text : ""
    }
    // What the screen says after its title as it comes (`arrivalWords`, its figures), if any.
    readonly property string arrivalWords: {
        const screen = screenLoader.item
        return screen && typeof screen["arrivalWords"] === "string" ? screen["arrivalWords"] : ""
    }
    // Marks the pages of a navigator inside this one, whose titles are theirs.
    readonly property bool routePage: true
    function findTitle(item) {
        if (!item || (item !== root && item.routePage === true))
            return null
        if (item.objectName === "appBarTitle")
            return item
        // A list property: not iterable with for-of on Qt 6.4.
        for (let i = 0; i < item.children.length; ++i) {
            const found = findTitle(item.children[i])
            if (found)
                return found
        }
        return null
    }
    Accessible.role: Accessible.Pane
    Accessible.name: root.title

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
        return !!item && item !== screenLoader.item && item.visible && item.enabled && holds(item)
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
        if (!screenLoader.item || !root.visible || !root.settled || !keyboardIdle())
            return
        const main = root.screenMain
        const target = usable(lastFocus) ? lastFocus : usable(main) ? main : null
        if (target) {
            target.forceActiveFocus(TolvaKeyboard.focusReason)
            // A field made with its page moved its caret then: a screen reader that comes to
            // that event once the field has the keyboard takes it as already there and says
            // nothing of it. The page says where the keyboard is as it gives it to a field.
            if (target === main && target.echoMode !== undefined && !root.fieldSaid) {
                root.fieldSaid = true
                const field = target.Accessible.name
                arrivalNotice.say(root.title === field ? field : TolvaMarkup.spokenList([root.title, field]))
            }
        } else if (!holds(Window.activeFocusItem) || Window.activeFocusItem === root)
            root.shownScreen.forceActiveFocus(Qt.OtherFocusReason)
    }
    onActiveFocusChanged: if (activeFocus) Qt.callLater(enter)
    // Told once the page came to rest (it slid or faded in, which changes no visibility): the
    // screen reader learns that what it holds is showing (ItemStateAccessible).
    signal accessibleShown()
    onSettledChanged: {
        if (!settled)
            return
        Qt.callLater(enter)
        accessibleShown()
    }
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
        target: screenLoader.item
        ignoreUnknownSignals: true
        function onMainActionChanged() { root.enter() }
    }
    // A main action that can be used only later (its page slides in) takes the keyboard then.
    // The screen shown, and its main action when it declares one (screens are of many types).
    readonly property Item shownScreen: screenLoader.item as Item
    function mainActionOf(screen) { return screen && screen.mainAction ? screen.mainAction : null }
    readonly property Item screenMain: mainActionOf(shownScreen)
    readonly property bool mainUsable: !!screenMain && screenMain.enabled && screenMain.visible
    onMainUsableChanged: if (mainUsable) enter()

    Rectangle { anchors.fill: parent; color: TolvaTheme.current.page }
    property bool fieldSaid: false
    TolvaScreenReaderNotice { id: arrivalNotice; objectName: "pageArrivalNotice" }

    TolvaSlot {
        id: fallback
        anchors.fill: parent
        fill: true
        sourceComponent: root.notFound ? notFoundPage : root.component === "" ? pendingPage : null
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
        onLoaded: {
            root.titleItem = root.findTitle(item)
            Qt.callLater(root.enter)
        }
    }
    // A screen whose model could not read what it needs shows its error state in its place,
    // with a way back and a retry.
    TrackedErrorViewModel { id: errorTracker }
    ScreenLoadWatch { id: health; screen: screenLoader.item; tracker: errorTracker }
    NavigationIntent { id: pageNavigation }
    TolvaSlot {
        objectName: "routeScreenError"
        readonly property bool active: health.failed
        anchors.fill: parent
        visible: active
        fill: true
        sourceComponent: active ? errorPage : null
    }
    Component {
        id: errorPage
        Item {
            TolvaAppBar {
                id: errorBar
                showBack: true
                onBack: {
                    if (!pageNavigation.back())
                        pageNavigation.go("/")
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
    TolvaSlot { sourceComponent: root.page.keepAwake === true ? keepAwake : null }
    // In an item: a slot makes items only.
    Component { id: keepAwake; Item { KeepScreenAwake {} } }

    Component { id: notFoundPage; NotFoundPage { location: root.page.location || "" } }
    Component { id: pendingPage; PendingScreenPage { location: root.page.location || ""; screen: root.page.screen || "" } }
}
