pragma ComponentBehavior: Bound
import QtQuick
import Tolva

// A screen's list whose header and footer read the file's ids, inside a component as a
// screen's data view is.
Item {
    id: page
    width: 300
    height: 400
    property string said: "from the page"
    property int rows: 3
    readonly property TolvaListView list: slot.item as TolvaListView
    TolvaSlot {
        id: slot
        anchors.fill: parent
        fill: true
        sourceComponent: Component {
            TolvaListView {
                id: list
                model: page.rows
                delegate: Rectangle {
                    required property int index
                    objectName: "row_" + index
                    width: list.width
                    height: 20
                }
                headerContent: Text { objectName: "boundHeader"; width: list.width; height: 30; text: "header " + page.said }
                footerContent: Text { objectName: "boundFooter"; width: list.width; height: 40; text: "footer " + page.said }
            }
        }
    }
}
