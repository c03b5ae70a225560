import QtQuick
import Tolva.Core

// A tappable item of a screen's own: Tab reaches it while it shows, a screen reader reads it as
// a button (its user may give another role) and presses it, a tap, Space or Return activates
// it (Enter too with `enterActivates`), and a ring shows while the keyboard is on it. Its user
// gives the Accessible.name and acts in onActivated.
Item {
    id: tappable
    signal activated()
    property alias ringRadius: ring.radius
    property alias ringGap: ring.gap
    property bool enterActivates: false
    // A finger or the mouse is down on it.
    readonly property bool pressed: tap.pressed

    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.onPressAction: tappable.activated()
    Keys.onSpacePressed: tappable.activated()
    Keys.onReturnPressed: tappable.activated()
    Keys.onEnterPressed: event => {
        if (tappable.enterActivates)
            tappable.activated()
        else
            event.accepted = false
    }
    TolvaFocusRing { id: ring }
    TapHandler {
        id: tap
        onTapped: tappable.activated()
    }
}
