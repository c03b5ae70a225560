import QtQuick

// Renders a stack of the router (pages with keys) and nothing more: one page more is a push,
// fewer pages are a pop, anything else replaces the stack. The transition is the kind of the
// page that enters (push, replace) or leaves (pop): fade, slide-up or the platform's.
// A plain item: the controls' stack view would load their whole module (its library and type
// registrations, about 3 MiB) at every start for this alone.
FocusScope {
    id: nav
    property var pages: []
    // Instantiated for each page with `page` and `pageKey` set.
    property Component pageDelegate
    // The next change replaces the stack without a transition.
    property bool immediateNext: false
    property string kind: "fade"

    readonly property var slideCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]

    // The stack, bottom first: the properties of each page and its item, made when first shown
    // (a replaced stack makes only its top page).
    property var entries: []
    readonly property int depth: entries.length
    property Item currentItem: null
    // The top page once its entrance is over (null while it enters): its page is settled.
    property Item activeItem: null
    // A page enters or leaves.
    readonly property bool busy: enterMotion.running || holdMotion.running || leaveMotion.running

    // The item of the page at `index` (made if it was not yet), or null.
    function get(index) {
        if (index < 0 || index >= entries.length)
            return null
        const entry = entries[index]
        if (!entry.item && pageDelegate) {
            entry.item = pageDelegate.createObject(nav, entry.properties)
            if (entry.item) {
                entry.item.visible = false
                entry.item.z = index
                entry.item.width = Qt.binding(function() { return nav.width })
                entry.item.height = Qt.binding(function() { return nav.height })
            }
        }
        return entry.item
    }

    function keysOf(list) {
        const keys = []
        for (let i = 0; i < list.length; ++i)
            keys.push(list[i].key)
        return keys
    }
    // The keys shown, bottom first.
    property var shownKeys: []
    function sameStart(a, b, n) {
        for (let i = 0; i < n; ++i)
            if (a[i] !== b[i])
                return false
        return true
    }
    function entryOf(page) {
        return {properties: {page: page, pageKey: page.key}, item: null}
    }

    // What moves: the page that enters, the page held under it while it enters (hidden after a
    // push, dropped after a replace), the page that a pop takes away.
    property Item entering: null
    property Item held: null
    property bool dropHeld: false
    property Item leaving: null
    // Items of pages gone from the stack, dropped once nothing moves.
    property var gone: []

    function show(item) {
        currentItem = item
        if (!item)
            return
        item.visible = true
        item.focus = true
    }
    // Ends whatever moves: every page in the stack at rest (opaque and in place), only the top
    // one shown, the pages gone dropped. A push that follows another at once stops the first
    // page's entrance before it has run, and that entrance starts at opacity 0; a page left so
    // would come back invisible when the page above it goes.
    property bool settling: false
    function settle() {
        if (settling)
            return
        settling = true
        enterMotion.stop()
        holdMotion.stop()
        leaveMotion.stop()
        const drop = gone
        if (held && dropHeld)
            drop.push(held)
        if (leaving)
            drop.push(leaving)
        entering = null
        held = null
        dropHeld = false
        leaving = null
        gone = []
        for (const item of drop) {
            item.visible = false
            item.destroy()
        }
        for (const entry of entries) {
            const item = entry.item
            if (!item)
                continue
            item.opacity = 1
            item.x = 0
            item.y = 0
            item.visible = item === currentItem
        }
        activeItem = currentItem
        settling = false
    }
    function settleWhenStill() {
        if (!enterMotion.running && !holdMotion.running && !leaveMotion.running)
            settle()
    }

    // The page that enters is drawn over the one it replaces, whatever their places in the stack.
    function raiseAbove(item, below) {
        if (item && below)
            item.z = Math.max(item.z, below.z + 1)
    }
    function push(page, immediate) {
        held = currentItem
        dropHeld = false
        entries = entries.concat([entryOf(page)])
        const item = get(entries.length - 1)
        raiseAbove(item, held)
        show(item)
        nav.kind = page.kind
        if (immediate || !item)
            return settle()
        activeItem = null
        entering = item
        enterMotion.restart()
        holdMotion.restart()
    }
    function pop(keep, immediate) {
        const top = currentItem
        nav.kind = entries.length > 0 ? entries[entries.length - 1].properties.page.kind : "fade"
        for (let i = keep; i < entries.length; ++i) {
            const item = entries[i].item
            if (item && item !== top)
                gone.push(item)
        }
        entries = entries.slice(0, keep)
        // The page that comes back is shown at rest under the one that leaves.
        const revealed = get(keep - 1)
        show(revealed)
        if (revealed) {
            revealed.opacity = 1
            revealed.x = 0
            revealed.y = 0
        }
        activeItem = revealed
        if (immediate || !top)
            return settle()
        leaving = top
        leaveMotion.restart()
    }
    function replace(list, immediate) {
        const top = currentItem
        for (const entry of entries) {
            if (entry.item && entry.item !== top)
                gone.push(entry.item)
        }
        held = top
        dropHeld = true
        entries = list.map(entryOf)
        const item = get(entries.length - 1)
        raiseAbove(item, held)
        show(item)
        nav.kind = list.length > 0 ? list[list.length - 1].kind : "fade"
        if (immediate || !item)
            return settle()
        activeItem = null
        entering = item
        enterMotion.restart()
        holdMotion.restart()
    }

    function sync() {
        if (!pageDelegate)
            return
        const want = keysOf(pages)
        const have = shownKeys
        shownKeys = want
        const immediate = immediateNext || have.length === 0
        immediateNext = false
        if (want.length === have.length && sameStart(want, have, want.length))
            return
        settle()
        if (want.length === have.length + 1 && sameStart(want, have, have.length))
            return push(pages[pages.length - 1], immediate)
        if (want.length >= 1 && want.length < have.length && sameStart(want, have, want.length))
            return pop(want.length, immediate)
        replace(pages, immediate)
    }

    onPagesChanged: sync()
    onPageDelegateChanged: sync()
    Component.onDestruction: settle()

    ParallelAnimation {
        id: enterMotion
        NumberAnimation {
            target: nav.entering; property: "opacity"
            from: nav.kind === "fade" ? 0 : 1; to: 1; duration: nav.kind === "fade" ? 300 : 0
        }
        NumberAnimation {
            target: nav.entering; property: "y"; from: nav.kind === "slideUp" ? nav.height : 0; to: 0
            duration: nav.kind === "slideUp" ? 300 : 0
            easing.type: Easing.Bezier; easing.bezierCurve: nav.slideCurve
        }
        NumberAnimation {
            target: nav.entering; property: "x"; from: nav.kind === "platform" ? nav.width : 0; to: 0
            duration: nav.kind === "platform" ? 300 : 0; easing.type: Easing.OutCubic
        }
        onRunningChanged: if (!running) nav.settleWhenStill()
    }
    // The page under an entering one stays for the entrance.
    PauseAnimation {
        id: holdMotion
        duration: 300
        onRunningChanged: if (!running) nav.settleWhenStill()
    }
    ParallelAnimation {
        id: leaveMotion
        NumberAnimation {
            target: nav.leaving; property: "opacity"
            from: 1; to: nav.kind === "fade" ? 0 : 1; duration: nav.kind === "fade" ? 300 : 0
        }
        NumberAnimation {
            target: nav.leaving; property: "y"; from: 0; to: nav.kind === "slideUp" ? nav.height : 0
            duration: nav.kind === "slideUp" ? 250 : 0
            easing.type: Easing.Bezier; easing.bezierCurve: nav.slideCurve
        }
        NumberAnimation {
            target: nav.leaving; property: "x"; from: 0; to: nav.kind === "platform" ? nav.width : 0
            duration: nav.kind === "platform" ? 300 : 0; easing.type: Easing.InCubic
        }
        onRunningChanged: if (!running) nav.settleWhenStill()
    }
}
