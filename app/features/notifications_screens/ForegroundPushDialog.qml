import QtQuick
import Tolva.Screens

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

    // The dialog is made with the first message: a start that shows none loads nothing of it.
    property var dialog: null
    function makeDialog() {
        const made = Qt.createComponent("qrc:/Tolva/Core/design_system/TolvaDialog.qml")
            .createObject(root, {parent: root, objectName: "foregroundPushDialog"})
        made.title = Qt.binding(function() { return root.title })
        made.content = Qt.binding(function() { return root.body })
        made.cancelLabel = Qt.binding(function() { return Messages.texts.close })
        made.confirmLabel = Qt.binding(function() { return root.hasAction ? Messages.texts.moreInfo : "" })
        made.finished.connect(function(result) { pushModel.answer(result) })
        dialog = made
    }

    function sync() {
        if (root.showing && !dialog)
            makeDialog()
        if (!dialog)
            return
        if (root.showing && !dialog.opened)
            dialog.show()
        else if (!root.showing && dialog.opened)
            dialog.close()
    }
    onShowingChanged: sync()
    // After the item is in its window: a popup opened before has nowhere to show.
    Component.onCompleted: Qt.callLater(sync)
}
