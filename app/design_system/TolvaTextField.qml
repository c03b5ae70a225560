import QtQuick
import QtQuick.Controls.Basic
import Tolva.Core

// A labelled single-line field decorated as the theme's inputs, with an optional caption
// under it and an item at its end. `edited` is emitted on every change by the learner.
Column {
    id: root
    property alias text: input.text
    property alias input: input
    property string label
    property string caption
    // The field's name for a screen reader where no label shows (a dialog's only field, named
    // by the dialog's title).
    property string accessibleName
    property Item suffix: null
    signal edited(string text)

    readonly property TolvaThemeData theme: TolvaTheme.current
    spacing: 4
    width: parent ? parent.width : 320

    TolvaText {
        width: parent.width
        textStyle: root.theme.labelMedium
        color: root.theme.onSurface
        text: root.label
        visible: text !== ""
    }
    TextField {
        id: input
        width: parent.width
        leftPadding: 16
        rightPadding: 16 + (root.suffix ? suffixHolder.width + 8 : 0)
        topPadding: 12
        bottomPadding: 12
        font.family: root.theme.bodyLarge.family
        font.pixelSize: Math.round(root.theme.bodyLarge.size * TolvaTheme.textScale)
        color: root.theme.onSurface
        placeholderTextColor: root.theme.inputHint.color
        selectionColor: TolvaTheme.teal
        selectedTextColor: root.theme.onPrimary
        onTextEdited: root.edited(text)
        // What a screen reader calls the field (read by our accessible interface of text
        // inputs: Qt 6.4 clears the Accessible.name of a password field).
        readonly property string fieldName: root.label !== "" ? root.label
                                          : root.accessibleName !== "" ? root.accessibleName : placeholderText
        Accessible.name: fieldName
        background: Rectangle {
            implicitHeight: 48
            radius: root.theme.inputRadius
            color: root.theme.inputFill
            border.color: input.activeFocus ? root.theme.inputFocusedBorder : root.theme.inputBorder
            border.width: input.activeFocus ? root.theme.inputFocusedBorderWidth : root.theme.inputBorderWidth
        }
        // Beside the focused edge, the kit's ring while the keyboard is in use.
        TolvaFocusRing { radius: root.theme.inputRadius + gap + border.width }
        Item {
            id: suffixHolder
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: root.suffix ? root.suffix.width : 0
            height: root.suffix ? root.suffix.height : 0
            Component.onCompleted: if (root.suffix) root.suffix.parent = suffixHolder
        }
    }
    TolvaText {
        width: parent.width
        leftPadding: 16
        rightPadding: 16
        visible: root.caption !== ""
        textStyle: root.theme.bodySmall
        text: root.caption
    }
}
