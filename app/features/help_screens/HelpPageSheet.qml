import QtQuick
import Tolva.Screens

// The body of a help page's sheet: the page's blocks, for one request of HelpPageHost.
TolvaLessonContent {
    id: scroller
    objectName: "helpPageScroller"
    // Given by the sheet that shows this body.
    property TolvaBottomSheet sheet: null
    // Given by HelpPageHost when it opens the sheet.
    property int requestId: 0
    property HelpPageHost host: null

    implicitHeight: contentHeight + topMargin + bottomMargin
    topMargin: 8
    bottomMargin: 24
    columnWidth: width - 48
    onSheetChanged: if (sheet) { host.shownSheet = sheet; host.shownId = requestId }
    Component.onCompleted: host.model.attach(requestId, scroller.lesson)
}
