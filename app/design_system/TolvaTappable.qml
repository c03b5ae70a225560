import QtQuick
import Tolva.Core

// A tappable item of a screen's own: Tab reaches it while it shows, a screen reader reads it as
// a button (its user may give another role) and presses it, a tap, Space or Return activates
// it (Enter too with `enterActivates`), and a ring shows while the keyboard is on it. Its user
// gives the Accessible.name and acts in onActivated.
Item {
    id: tappable
    signal activated()
    // The ring's shape (its own defaults).
    property real ringRadius: 8
    property real ringGap: 2
    // Where the theme's ring would not stand out on what lies under the item.
    property color ringColor: TolvaTheme.current.focusRing
    // False where the item draws its own ring around a part of it (a round button above its
    // caption).
    property bool ownRing: true
    property bool enterActivates: false
    // False: it keeps its place in the Tab order and its name, but a tap, a key or a screen
    // reader's press does nothing (a used key, a button not yet available).
    property bool actionable: true
    // A finger or the mouse is down on it.
    readonly property bool pressed: tap.pressed

    function fire() {
        if (tappable.actionable && tappable.enabled)
            tappable.activated()
    }

    activeFocusOnTab: visible && enabled
    Accessible.role: Accessible.Button
    Accessible.onPressAction: tappable.fire()
    Keys.onSpacePressed: tappable.fire()
    Keys.onReturnPressed: tappable.fire()
    Keys.onEnterPressed: event => {
        if (tappable.enterActivates)
            tappable.fire()
        else
            event.accepted = false
    }
    // Made the first time the item has the focus: most never have it.
    property Item ring: null
    function makeRing() {
        if (!tappable.activeFocus || !tappable.ownRing || tappable.ring)
            return
        tappable.ring = ringComponent.createObject(tappable, {
            target: tappable,
            radius: Qt.binding(() => tappable.ringRadius),
            gap: Qt.binding(() => tappable.ringGap),
            ringColor: Qt.binding(() => tappable.ringColor)
        })
    }
    onActiveFocusChanged: makeRing()
    onOwnRingChanged: {
        if (ring)
            ring.target = ownRing ? tappable : null
        makeRing()
    }
    Component {
        id: ringComponent
        TolvaFocusRing {
            id: made
            property color ringColor
            border.color: made.ringColor
        }
    }
    TapHandler {
        id: tap
        enabled: tappable.actionable
        onTapped: tappable.fire()
    }
}
