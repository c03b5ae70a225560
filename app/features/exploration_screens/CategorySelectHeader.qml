pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The select-all line over a category's card list, while the category offers it.
Item {
    id: root
    required property CategoryScreenModel screenModel

    readonly property TolvaThemeData theme: TolvaTheme.current
    visible: root.screenModel.selectHeader
    height: visible ? Math.max(48, headerText.implicitHeight + 16) : 0
    TolvaText {
        id: headerText
        anchors.left: parent.left
        anchors.right: selectButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        textStyle: root.theme.titleSmall
        color: root.theme.onSurface
        text: Messages.texts.exploreSelectCardsTitle
    }
    TolvaButton {
        id: selectButton
        objectName: "categorySelectAll"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        variant: TolvaButtonVariant.Text
        compact: true
        label: root.screenModel.allSelected ? Messages.texts.exploreUnselectAll : Messages.texts.selectAll
        action: function() { root.screenModel.toggleAll() }
    }
}
