import QtQuick
import QtQuick.Templates as T

// Renders a stack of the router (pages with keys) and nothing more: one page more is a push,
// fewer pages are a pop, anything else replaces the stack. The transition is the kind of the
// page that enters (push, replace) or leaves (pop): fade, slide-up or the platform's.
T.StackView {
    id: nav
    property var pages: []
    // Instantiated for each page with `page` and `pageKey` set.
    property Component pageDelegate
    // The next change replaces the stack without a transition.
    property bool immediateNext: false
    property string kind: "fade"

    readonly property var slideCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]

    function keysOf(list) {
        const keys = []
        for (let i = 0; i < list.length; ++i)
            keys.push(list[i].key)
        return keys
    }
    // The keys shown, bottom first (items below the top may not be loaded yet).
    property var shownKeys: []
    function sameStart(a, b, n) {
        for (let i = 0; i < n; ++i)
            if (a[i] !== b[i])
                return false
        return true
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
        if (want.length === have.length + 1 && sameStart(want, have, have.length)) {
            const page = pages[pages.length - 1]
            nav.kind = page.kind
            nav.push(pageDelegate, {page: page, pageKey: page.key}, immediate ? T.StackView.Immediate : T.StackView.Transition)
            return
        }
        if (want.length >= 1 && want.length < have.length && sameStart(want, have, want.length)) {
            nav.kind = nav.currentItem && nav.currentItem.page ? nav.currentItem.page.kind : "fade"
            nav.pop(nav.get(want.length - 1, T.StackView.ForceLoad), immediate ? T.StackView.Immediate : T.StackView.Transition)
            return
        }
        const items = []
        for (let i = 0; i < pages.length; ++i)
            items.push(pageDelegate, {page: pages[i], pageKey: pages[i].key})
        nav.kind = pages.length > 0 ? pages[pages.length - 1].kind : "fade"
        if (nav.depth === 0)
            nav.push(items, T.StackView.Immediate)
        else
            nav.replace(null, items, immediate ? T.StackView.Immediate : T.StackView.Transition)
    }

    onPagesChanged: sync()
    onPageDelegateChanged: sync()

    // A page that stands in the stack while nothing moves is at rest: opaque and in place. A
    // push that follows another at once stops the first page's entrance before it has run, and
    // that entrance starts at opacity 0; a page left so would come back invisible when the
    // page above it goes.
    function restPages() {
        if (busy)
            return
        for (let i = 0; i < depth; ++i) {
            const item = get(i, T.StackView.DontLoad)
            if (item) {
                item.opacity = 1
                item.x = 0
                item.y = 0
            }
        }
    }
    onBusyChanged: restPages()

    pushEnter: Transition {
        NumberAnimation { property: "opacity"; from: nav.kind === "fade" ? 0 : 1; to: 1; duration: nav.kind === "fade" ? 300 : 0 }
        NumberAnimation {
            property: "y"; from: nav.kind === "slideUp" ? nav.height : 0; to: 0
            duration: nav.kind === "slideUp" ? 300 : 0
            easing.type: Easing.Bezier; easing.bezierCurve: nav.slideCurve
        }
        NumberAnimation { property: "x"; from: nav.kind === "platform" ? nav.width : 0; to: 0; duration: nav.kind === "platform" ? 300 : 0; easing.type: Easing.OutCubic }
    }
    pushExit: Transition { PauseAnimation { duration: 300 } }
    // The page that comes back is shown at rest under the one that leaves.
    popEnter: Transition {
        PropertyAction { property: "opacity"; value: 1 }
        PropertyAction { property: "x"; value: 0 }
        PropertyAction { property: "y"; value: 0 }
    }
    popExit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: nav.kind === "fade" ? 0 : 1; duration: nav.kind === "fade" ? 300 : 0 }
        NumberAnimation {
            property: "y"; from: 0; to: nav.kind === "slideUp" ? nav.height : 0
            duration: nav.kind === "slideUp" ? 250 : 0
            easing.type: Easing.Bezier; easing.bezierCurve: nav.slideCurve
        }
        NumberAnimation { property: "x"; from: 0; to: nav.kind === "platform" ? nav.width : 0; duration: nav.kind === "platform" ? 300 : 0; easing.type: Easing.InCubic }
    }
    replaceEnter: pushEnter
    replaceExit: Transition { PauseAnimation { duration: 300 } }
}
