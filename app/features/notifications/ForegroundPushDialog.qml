import QtQuick
import Tolva
import Tolva.Models

// The standard dialog for a push message received while the application is in front: its
// title, its text, "Close", and "More info" only when the message carries a link.
Item {
    id: root
    property alias model: pushModel
    property bool showing: pushModel.showing
    property string title: pushModel.title
    property string body: pushModel.body
    property bool hasAction: pushModel.hasAction

    ForegroundPushModel { id: pushModel }

    TolvaDialog {
        id: dialog
        objectName: "foregroundPushDialog"
        title: root.title
        content: root.body
        cancelLabel: Messages.texts.close
        confirmLabel: root.hasAction ? Messages.texts.moreInfo : ""
        onFinished: function(result) { pushModel.answer(result) }
    }

    function sync() {
        if (root.showing && !dialog.opened)
            dialog.show()
        else if (!root.showing && dialog.opened)
            dialog.close()
    }
    onShowingChanged: sync()
    Component.onCompleted: sync()
}
