import QtQuick

// Makes one item of `sourceComponent`, as a Loader does, also from files that bind their
// components (pragma ComponentBehavior: Bound), which Qt 6.4's Loader refuses to make; a
// Repeater makes them. With `fill` the item takes the slot's size, else the slot takes the
// item's.
FocusScope {
    id: root
    property Component sourceComponent
    property bool fill: false
    readonly property Item item: _item
    property Item _item: null

    implicitWidth: !_item ? 0 : fill ? _item.implicitWidth : _item.width
    implicitHeight: !_item ? 0 : fill ? _item.implicitHeight : _item.height

    // One item at a time: a Repeater given another delegate while it shows one would make the
    // new one twice.
    function sync() {
        const wanted = root.sourceComponent
        if (maker.delegate === wanted && maker.count === (wanted ? 1 : 0))
            return
        maker.model = 0
        if (wanted) {
            maker.delegate = wanted
            maker.model = 1
        }
    }
    onSourceComponentChanged: sync()
    Component.onCompleted: sync()

    Repeater {
        id: maker
        model: 0
        onItemAdded: (index, made) => {
            root._item = made
            if (root.fill) {
                made.width = Qt.binding(() => root.width)
                made.height = Qt.binding(() => root.height)
            }
        }
        onItemRemoved: (index, made) => {
            if (root._item === made)
                root._item = null
        }
    }
}
