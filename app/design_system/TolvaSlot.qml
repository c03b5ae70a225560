import QtQuick

// Makes one item of `sourceComponent`, as a Loader does, also from files that bind their
// components (pragma ComponentBehavior: Bound), which Qt 6.4's Loader refuses to make;
// createObject makes them. With `fill` the item takes the slot's size from its creation on (a
// list made at no size and then grown lays out twice), else the slot takes the item's.
FocusScope {
    id: root
    property Component sourceComponent
    property bool fill: false
    readonly property Item item: _item
    property Item _item: null
    property Component _made: null
    // As a Loader, nothing is made before the slot is complete: its bindings and the objects
    // beside it are not all set before.
    property bool _complete: false

    implicitWidth: !_item ? 0 : fill ? _item.implicitWidth : _item.width
    implicitHeight: !_item ? 0 : fill ? _item.implicitHeight : _item.height

    function sync() {
        if (!root._complete)
            return
        const wanted = root.sourceComponent
        if (wanted === root._made && (root._item !== null) === (wanted !== null))
            return
        const old = root._item
        root._item = null
        root._made = wanted
        if (old) {
            // Gone at once, as a Loader's item: destroy() only deletes it later.
            old.visible = false
            old.parent = null
            old.destroy()
        }
        if (!wanted)
            return
        const made = root.fill ? wanted.createObject(root, {width: root.width, height: root.height})
                               : wanted.createObject(root)
        if (!made) {
            console.warn("TolvaSlot: cannot make", wanted.errorString())
            return
        }
        if (root.fill) {
            made.width = Qt.binding(() => root.width)
            made.height = Qt.binding(() => root.height)
        }
        root._item = made
    }
    onSourceComponentChanged: sync()
    Component.onCompleted: {
        root._complete = true
        sync()
    }
}
