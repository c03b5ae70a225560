import QtQuick
import Tolva.Screens

// Shows the help pages that the application opens (HelpPageHostModel) in the kit's bottom
// sheet, and their short notices at the bottom of the window. Mounted once, over the pages.
Item {
    id: root
    objectName: "helpPageHost"
    property alias model: hostModel
    // The sheet on screen and its request id. Untyped: naming the sheet's type here would load
    // the controls' style with the host at every start, before any sheet opens.
    property var shownSheet: null
    property int shownId: 0

    HelpPageHostModel { id: hostModel }

    Connections {
        target: hostModel
        function onSheetRequested(id, title) {
            // The body is made from its file when the sheet opens: the lesson blocks it draws
            // are not loaded at start.
            const closing = TolvaModal.showSheet(root, "qrc:/Tolva/Screens/features/help_screens/HelpPageSheet.qml", title,
                                                 {requestId: id, host: root})
            if (closing)
                closing.then(function() { hostModel.sheetClosed(id) })
            else
                hostModel.sheetClosed(id)
        }
        function onCloseRequested(id) {
            if (root.shownSheet && root.shownId === id)
                root.shownSheet.closeWith(null)
        }
        function onSnackRequested(text, durationMs) {
            snack.show(text, durationMs)
        }
    }

    TolvaNotice {
        id: snack
        objectName: "helpPageNotice"
    }
}
