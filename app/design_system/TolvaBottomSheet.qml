import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tolva.Core

// A modal sheet from the bottom of the window: a grabber, an optional title and the child
// (a Component, an Item, or the address of a QML file made with `childProperties`, so that a
// sheet's types are loaded when it first opens). `show()` returns a promise of the value given to `closeWith`, or
// null when the sheet is dragged away or dismissed. A child with a `sheet` property gets the
// sheet in it.
Popup {
    id: root
    property var child: null
    property var childProperties: ({})
    property string title
    property real heightFraction: 0.85
    // False for a sheet that must be answered: no dragging away, no closing from outside.
    property bool dismissible: true

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property real maxHeight: (T.Overlay.overlay ? T.Overlay.overlay.height : 800) * heightFraction
    readonly property Item childItem: childSlot.item ? childSlot.item : childLoader.item ? childLoader.item
                                                                        : (child instanceof Item ? child : null)
    property var _resolve: null
    property var _result: null

    signal finished(var result)

    // The control that had the keyboard gets it back when the sheet closes.
    property Item _focusBefore: null
    property int _focusReason: Qt.OtherFocusReason

    function show() {
        _result = null
        _focusBefore = parent && parent.Window ? parent.Window.activeFocusItem : null
        const button = _focusBefore as TolvaFocusItem
        const control = _focusBefore as T.Control
        _focusReason = (button && !button.visualFocus) || (control && !control.visualFocus)
            ? Qt.OtherFocusReason : Qt.TabFocusReason
        open()
        return new Promise(resolve => { _resolve = resolve })
    }
    function closeWith(value) {
        // The first answer holds: a closing sheet takes no other.
        if (_closing)
            return
        _result = value === undefined ? null : value
        close()
    }
    // From the moment the sheet starts to close until it is gone.
    property bool _closing: false
    onAboutToShow: _closing = false
    onAboutToHide: _closing = true

    // A screen reader reads the popup's own item, named by the title, else by its child's
    // (a Popup takes no Accessible of its own).
    Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(
        () => root.title !== "" ? root.title : root.childItem && typeof root.childItem.title === "string" ? root.childItem.title : "")

    modal: true
    dim: true
    focus: true
    closePolicy: dismissible ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside) : Popup.NoAutoClose
    padding: 0
    width: T.Overlay.overlay ? Math.min(T.Overlay.overlay.width, 640) : 390
    x: T.Overlay.overlay ? (T.Overlay.overlay.width - width) / 2 : 0
    y: (T.Overlay.overlay ? T.Overlay.overlay.height : 0) - height + dragOffset
    height: Math.min(column.implicitHeight, maxHeight)
    property real dragOffset: 0

    // The keyboard goes into the sheet as it opens, so that a screen reader says the sheet and
    // Tab starts inside it: to the child's main action when it names one, else to its first
    // control. The focus ring shows only when the keyboard opened it.
    onOpened: {
        const sheetItem = contentItem.parent
        let target = childItem && childItem.mainAction instanceof Item ? childItem.mainAction : null
        if (!target || !target.visible || !target.enabled)
            target = sheetItem.nextItemInFocusChain(true)
        for (let p = target; p; p = p.parent) {
            if (p === sheetItem) {
                target.forceActiveFocus(TolvaKeyboard.focusReason)
                return
            }
        }
    }
    onClosed: {
        const result = _result
        _result = null
        dragOffset = 0
        finished(result)
        const before = _focusBefore
        _focusBefore = null
        if (before && before.visible)
            before.forceActiveFocus(_focusReason)
        if (_resolve) {
            const resolve = _resolve
            _resolve = null
            resolve(result)
        }
    }

    enter: Transition { NumberAnimation { property: "dragOffset"; from: root.height; to: 0; duration: 250; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 } }

    T.Overlay.modal: Rectangle { color: TolvaTheme.current.scrim }

    background: Item {
        TolvaModalSurface {}
        Rectangle {
            anchors.fill: parent
            color: root.theme.sheetBackground
            radius: root.theme.sheetRadius
        }
        Rectangle {
            // Square bottom corners.
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Math.min(parent.height, root.theme.sheetRadius)
            color: root.theme.sheetBackground
        }
    }

    // Declared apart: ids inside a deferred contentItem would make it immediate.
    contentItem: sheetBody
    readonly property Item _content: Item {
        id: sheetBody
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight

        Column {
            id: column
            width: root.width

            DragHandler {
                id: drag
                target: null
                enabled: root.dismissible
                xAxis.enabled: false
                onActiveChanged: {
                    if (active)
                        return
                    if (root.dragOffset > root.height / 3)
                        root.closeWith(null)
                    else
                        root.dragOffset = 0
                }
                onTranslationChanged: root.dragOffset = Math.max(0, translation.y)
            }

            Item {
                // The grabber; dragging it (or the title) down far enough dismisses the sheet.
                width: parent.width
                height: 16
                Rectangle {
                    y: 12
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 36
                    height: 4
                    radius: 2
                    color: root.theme.outline
                }
            }
            TolvaText {
                visible: root.title !== ""
                width: parent.width
                leftPadding: 24
                rightPadding: 24
                topPadding: 16
                bottomPadding: 8
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.headlineSmall
                text: root.title
            }
            Item {
                id: childHolder
                width: parent.width
                readonly property real room: root.maxHeight - y
                height: root.childItem ? Math.min(root.childItem.implicitHeight, room) : 0
                // A slot for a Component: the screens bind theirs (pragma ComponentBehavior:
                // Bound), which Qt 6.4's Loader refuses to make.
                TolvaSlot {
                    id: childSlot
                    width: parent.width
                    height: parent.height
                    fill: true
                    sourceComponent: root.child instanceof Component ? root.child : null
                    onItemChanged: if (item && item.hasOwnProperty("sheet")) item.sheet = root
                }
                Loader {
                    id: childLoader
                    width: parent.width
                    height: parent.height
                    onLoaded: if (item.hasOwnProperty("sheet")) item.sheet = root
                    Component.onCompleted: {
                        if (typeof root.child === "string")
                            setSource(root.child, root.childProperties)
                    }
                }
                Component.onCompleted: {
                    if (root.child instanceof Item) {
                        root.child.parent = childHolder
                        root.child.width = Qt.binding(() => childHolder.width)
                        if (root.child.hasOwnProperty("sheet"))
                            root.child.sheet = root
                    }
                }
            }
        }
        // While the sheet fades out, a tap lands here and nowhere else.
        TolvaModalSurface {
            objectName: "sheetClosingShield"
            visible: root._closing
        }
    }
}
