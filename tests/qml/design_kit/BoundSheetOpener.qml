pragma ComponentBehavior: Bound
import QtQuick
import Tolva

// A screen's way of opening a sheet: a component of its own file, which reads the file's ids.
Item {
    id: opener
    property string said: "from the opener"
    function open() { return TolvaModal.showSheet(opener, content, "Bound") }
    Component {
        id: content
        Text { objectName: "boundSheetText"; height: 40; text: opener.said }
    }
}
