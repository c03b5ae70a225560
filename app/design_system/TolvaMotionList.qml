import QtQuick

// A column whose items enter one after the other (TolvaEntrance): the items keep their order,
// item i starts i × 70 ms after it is built, and none waits for another's end. Items given
// by a Repeater inside the column count in their place.
Column {
    id: root
    // The entrance of each item, in item order (for the items built so far).
    readonly property var entrances: _entrances
    property var _entrances: []
    property var _seen: []

    function _items() {
        const list = []
        for (let i = 0; i < children.length; ++i) {
            if (!(children[i] instanceof Repeater))
                list.push(children[i])
        }
        return list
    }
    function _animateNew() {
        const items = _items()
        const entrances = []
        for (let i = 0; i < items.length; ++i) {
            const seenAt = _seen.indexOf(items[i])
            if (seenAt >= 0) {
                entrances.push(_entrances[seenAt])
                continue
            }
            entrances.push(entranceComponent.createObject(items[i], { target: items[i], index: i }))
        }
        _seen = items
        _entrances = entrances
    }

    Component.onCompleted: _animateNew()
    onChildrenChanged: Qt.callLater(_animateNew)

    Component {
        id: entranceComponent
        TolvaEntrance {}
    }
}
