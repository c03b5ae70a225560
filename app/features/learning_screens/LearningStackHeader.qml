import QtQuick
import Tolva.Screens

// Above the learning stack's cards: the options panel and the list's title.
Column {
    id: root
    required property LearningStackModel stackModel

    readonly property TolvaThemeData theme: TolvaTheme.current
    topPadding: 12
    bottomPadding: 4
    StackOptionsPanel {
        objectName: "optionsPanel"
        x: 12
        width: parent.width - 24
        expanded: root.stackModel.optionsExpanded
        question: root.stackModel.optionsQuestion
        onToggle: root.stackModel.toggleOptions()
        onChangeLevel: root.stackModel.openLevelSheet()
        onChooseCards: root.stackModel.chooseCardsAndCategories()
    }
    TolvaText {
        width: parent.width
        visible: !root.stackModel.empty
        leftPadding: 16
        rightPadding: 16
        topPadding: 12
        bottomPadding: 8
        textStyle: root.theme.titleLarge
        font.weight: 700
        text: Messages.texts.exploreSelectCardsTitle
    }
}
