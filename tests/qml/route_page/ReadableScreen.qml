import QtQuick
import Tolva.Models

// A screen whose model reads only what the suite's container has.
Item {
    objectName: "readableScreen"
    property var page
    property string pageKey
    CurrentLanguagesModel {}
}
