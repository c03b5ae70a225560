pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as Basic
import Tolva.Screens

// A drop-down of texts (with optional round flags). `chosen(index)` when the learner picks an
// item; the shown item always follows `currentIndex`. Its entries are named after the drop-down
// and their index ("uiLanguageDropDown_2"). A screen reader calls it `name` (what it sets) and
// says the shown entry after it.
Basic.ComboBox {
    id: root
    property string name
    property var texts: []
    property var flags: []
    signal chosen(int index)
    readonly property TolvaThemeData theme: TolvaTheme.current

    model: texts
    implicitHeight: 44
    onActivated: function(index) { root.chosen(index) }
    Accessible.name: name
    Accessible.description: displayText
    // A screen reader's press opens the list (a drop-down of Qt Quick Controls 6.4 offers none).
    Accessible.onPressAction: popup.visible ? popup.close() : popup.open()

    contentItem: Row {
        leftPadding: 12
        spacing: 10
        Image {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.flags.length > root.currentIndex && root.currentIndex >= 0
            width: 24
            height: 24
            source: visible ? root.flags[root.currentIndex] : ""
            sourceSize.width: 72
            sourceSize.height: 72
        }
        TolvaText {
            anchors.verticalCenter: parent.verticalCenter
            textStyle: root.theme.bodyLarge
            color: root.enabled ? root.theme.onSurface : root.theme.onSurfaceVariant
            wrapMode: Text.NoWrap
            text: root.displayText
        }
    }
    indicator: TolvaIcon {
        x: root.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        asset: "qrc:/assets/icons/expand_more.svg"
        size: 20
        color: root.theme.onSurfaceVariant
    }
    background: Rectangle {
        radius: 10
        color: root.theme.inputFill
        border.width: 1
        border.color: root.theme.inputBorder
    }
    delegate: Basic.ItemDelegate {
        id: item
        required property int index
        required property var modelData
        objectName: root.objectName !== "" ? root.objectName + "_" + index : ""
        width: root.width
        highlighted: root.highlightedIndex === index
        Accessible.name: String(modelData)
        // A screen reader's press picks the entry, as a tap does (on its own it would not).
        Accessible.onPressAction: clicked()
        contentItem: Row {
            spacing: 10
            Image {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.flags.length > item.index
                width: 24
                height: 24
                source: visible ? root.flags[item.index] : ""
                sourceSize.width: 72
                sourceSize.height: 72
            }
            TolvaText {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.bodyLarge
                color: root.theme.onSurface
                wrapMode: Text.NoWrap
                text: String(item.modelData)
            }
        }
        background: Rectangle { color: item.highlighted ? root.theme.surfaceContainerHighest : root.theme.dialogBackground }
    }
    popup: Basic.Popup {
        y: root.height + 4
        width: root.width
        implicitHeight: Math.min(contentItem.implicitHeight + 8, 320)
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: root.popup.visible ? root.delegateModel : null
            currentIndex: root.highlightedIndex
        }
        background: Rectangle { radius: 10; color: root.theme.dialogBackground; border.color: root.theme.outlineVariant }
    }
}
