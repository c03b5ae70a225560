import QtQuick

// The surface of a modal dialog or sheet: a press that its controls leave ends here. A modal
// popup stops presses for the items under it, but not for the tap handlers of the page below:
// when a control of the popup only watches a press (as a tap handler does until the release),
// the press goes on down to them, and the page's button under the popup's button is tapped too.
// Taking the press here ends it. It takes it only when no one holds it yet, so a list that
// scrolls or a drag handler of the popup keeps it.
Item {
    anchors.fill: parent

    TapHandler {
        gesturePolicy: TapHandler.WithinBounds
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
    }
}
