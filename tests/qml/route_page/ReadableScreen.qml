import QtQuick
import Tolva

// A screen whose model reads only what the suite's container has.
Item {
    objectName: "readableScreen"
    property var page
    property string pageKey
    CurrentLanguagesModel {}
}
