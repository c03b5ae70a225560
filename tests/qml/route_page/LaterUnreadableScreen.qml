import QtQuick
import Tolva

// A screen that shows, then loads a part whose model cannot read (as UnreadableScreen).
Item {
    objectName: "laterUnreadableScreen"
    property var page
    property string pageKey
    Loader {
        id: part
        active: false
        sourceComponent: Component { Item { DialogScreenModel {} } }
    }
    Timer { interval: 50; running: true; onTriggered: part.active = true }
}
