import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tolva.Core

// A modal dialog over the whole window: title, content (an item or a text), and a cancel and a
// confirm text button. `show()` returns a promise of true (confirmed), false (cancelled) or
// null (dismissed by a tap outside or the back key).
Popup {
    id: root
    property string title
    property string content
    property Item contentWidget: null
    property string confirmLabel
    property string cancelLabel
    property var confirmAction: null
    property var cancelAction: null
    property bool isDestructive: false
    // Cancel has the focus although confirming destroys nothing (leaving a session: the safe
    // answer comes first).
    property bool cancelByDefault: false

    readonly property TolvaThemeData theme: TolvaTheme.current
    property var _resolve: null
    property var _result: null

    signal confirmed()
    signal cancelled()
    signal finished(var result)

    function show() {
        _result = null
        open()
        return new Promise(resolve => { _resolve = resolve })
    }
    function _finish(result) {
        _result = result
        close()
    }

    // A screen reader reads the popup's own item, named by the title (a Popup takes no
    // Accessible of its own).
    Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(() => root.title)

    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(T.Overlay.overlay ? T.Overlay.overlay.width - 80 : 280, 560)
    padding: 0
    topPadding: 24

    // What the confirm button does (a field of the content may answer with Enter through it).
    function confirm() {
        TolvaHaptics.select()
        const action = root.confirmAction
        if (typeof action === "function")
            action()
        root.confirmed()
        root._finish(true)
    }

    // The content's first field to type in, if any.
    function _firstField(item) {
        if (!item || !item.visible || !item.enabled)
            return null
        if (item.echoMode !== undefined && !item.readOnly)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const field = _firstField(item.children[i])
            if (field)
                return field
        }
        return null
    }

    // A field of the content takes the keyboard, so that what the learner types lands in it.
    // Otherwise the default button has the focus, so that Enter answers: confirm, or cancel when
    // confirming destroys something or when asked.
    onOpened: {
        const field = _firstField(root.contentWidget)
        if (field) {
            field.forceActiveFocus(Qt.OtherFocusReason)
            return
        }
        const byDefault = (isDestructive || cancelByDefault) && cancelButton.visible ? cancelButton : confirmButton.visible ? confirmButton : cancelButton
        byDefault.forceActiveFocus(Qt.OtherFocusReason)
    }
    onClosed: {
        const result = _result
        _result = null
        finished(result)
        if (_resolve) {
            const resolve = _resolve
            _resolve = null
            resolve(result)
        }
    }

    T.Overlay.modal: Rectangle { color: TolvaTheme.current.scrim }

    background: Rectangle {
        color: root.theme.dialogBackground
        radius: root.theme.dialogRadius
        TolvaModalSurface {}
    }

    // Declared apart: ids inside a deferred contentItem would make it immediate.
    contentItem: dialogBody
    readonly property Item _content: Column {
        id: dialogBody
        spacing: 0
        TolvaText {
            objectName: "dialogTitle"
            x: 24
            width: parent.width - 48
            textStyle: root.theme.dialogTitle
            text: root.title
        }
        Item {
            width: parent.width
            height: 16
            visible: root.contentWidget !== null || root.content !== ""
        }
        Item {
            id: contentHolder
            x: 24
            width: parent.width - 48
            visible: root.contentWidget !== null
            height: root.contentWidget ? root.contentWidget.implicitHeight : 0
            // The content follows the dialog's width, also when it was given at creation.
            function adopt() {
                if (!root.contentWidget)
                    return
                root.contentWidget.parent = contentHolder
                root.contentWidget.width = Qt.binding(() => contentHolder.width)
            }
            Component.onCompleted: adopt()
            Connections {
                target: root
                function onContentWidgetChanged() { contentHolder.adopt() }
            }
        }
        TolvaText {
            objectName: "dialogContent"
            x: 24
            width: parent.width - 48
            visible: root.contentWidget === null && root.content !== ""
            textStyle: root.theme.dialogContent
            text: root.content
        }
        Item { width: parent.width; height: 16 }
        Row {
            // Actions: padding 16 left, 8 top, 16 right, 8 bottom, at the end.
            anchors.right: parent.right
            anchors.rightMargin: 16
            topPadding: 8
            bottomPadding: 8
            spacing: 8
            layoutDirection: Qt.LeftToRight
            TolvaButton {
                id: cancelButton
                objectName: "cancelButton"
                visible: root.cancelLabel !== ""
                variant: TolvaButtonVariant.Text
                label: root.cancelLabel
                compact: true
                action: function() {
                    TolvaHaptics.select()
                    if (typeof root.cancelAction === "function")
                        root.cancelAction()
                    root.cancelled()
                    root._finish(false)
                }
            }
            TolvaButton {
                id: confirmButton
                objectName: "confirmButton"
                visible: root.confirmLabel !== ""
                variant: TolvaButtonVariant.Text
                label: root.confirmLabel
                compact: true
                foregroundOverride: root.isDestructive ? root.theme.error : root.theme.accentText
                action: function() { root.confirm() }
            }
        }
    }
}
