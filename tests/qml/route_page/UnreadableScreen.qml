import QtQuick
import Tolva

// A screen whose model cannot read what it needs: the suite's container has no course
// database, and the dialogue's model reads its sound controller, which is made over it.
Item {
    objectName: "unreadableScreen"
    property var page
    property string pageKey
    DialogScreenModel {}
}
