import QtQuick

// The markers of a page's anchors by anchor id, as its blocks make and drop them.
QtObject {
    property var markers: ({})

    function add(key, marker) {
        markers[key] = marker
    }
    function remove(key, marker) {
        if (markers[key] === marker)
            delete markers[key]
    }
    function marker(key): Item {
        return markers[key] || null
    }
}
