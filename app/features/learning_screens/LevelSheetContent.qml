pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The level sheet of the learning stack: the advice, the objective with its change button, and
// one tile per level with the learner's progress in it. Taps go to the stack's model with the
// sheet's id, which acts on the first one only; the model's close request for that id closes it.
Flickable {
    id: root
    // Given by the sheet that shows this content.
    property TolvaBottomSheet sheet: null
    property var content: ({})
    property LearningStackModel stackModel: null

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property int sheetId: content.sheetId || 0
    implicitHeight: contentHeight
    contentHeight: column.implicitHeight
    clip: true
    interactive: contentHeight > height

    Connections {
        target: root.stackModel
        function onLevelSheetCloseRequested(sheetId) {
            if (root.sheet && root.sheetId === sheetId)
                root.sheet.closeWith(null)
        }
    }

    Column {
        id: column
        width: root.width
        spacing: 0
        TolvaText {
            x: 24
            width: parent.width - 48
            topPadding: 4
            bottomPadding: 16
            horizontalAlignment: Text.AlignHCenter
            textStyle: root.theme.bodyMedium
            color: root.theme.onSurfaceVariant
            text: root.content.message || ""
        }
        // The objective, with its change button.
        Column {
            width: parent.width
            spacing: 10
            bottomPadding: 16
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 0
                TolvaText {
                    textStyle: root.theme.titleLarge
                    font.pixelSize: Math.round(15 * TolvaTheme.textScale)
                    font.weight: 400
                    wrapMode: Text.NoWrap
                    text: Messages.texts.objectiveTitle + " : "
                }
                TolvaText {
                    objectName: "objectiveLabel"
                    textStyle: root.theme.titleLarge
                    font.pixelSize: Math.round(15 * TolvaTheme.textScale)
                    font.weight: 700
                    color: root.theme.accentText
                    wrapMode: Text.NoWrap
                    text: root.content.objectiveLabel || ""
                }
            }
            TolvaButton {
                objectName: "changeObjectiveButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: implicitWidth
                compact: true
                label: Messages.texts.change
                action: function() { if (root.stackModel) root.stackModel.changeObjective(root.sheetId) }
            }
        }
        Rectangle { x: 16; width: parent.width - 32; height: 1; color: root.theme.divider }
        TolvaText {
            x: 24
            width: parent.width - 48
            topPadding: 16
            bottomPadding: 8
            textStyle: root.theme.titleLarge
            font.pixelSize: Math.round(15 * TolvaTheme.textScale)
            text: Messages.texts.changeLevel
        }
        Repeater {
            model: root.content.levels || []
            delegate: Item {
                id: tileHolder
                required property var modelData
                required property int index
                width: column.width
                height: tile.height + 8
                Rectangle {
                    id: tile
                    objectName: "levelTile_" + tileHolder.modelData.level
                    x: 16
                    width: parent.width - 32
                    height: Math.max(64, info.implicitHeight + 24)
                    radius: 8
                    readonly property bool current: tileHolder.modelData.current === true
                    color: current ? root.theme.selectedFill : root.theme.surface
                    border.width: current ? 1.5 : 1
                    border.color: current ? root.theme.primary : root.theme.outlineVariant
                    Column {
                        id: info
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 16 - 12 - ring.width - 16
                        spacing: 2
                        TolvaText {
                            width: parent.width
                            textStyle: root.theme.titleLarge
                            font.pixelSize: Math.round(15 * TolvaTheme.textScale)
                            text: tileHolder.modelData.title
                        }
                        TolvaText {
                            width: parent.width
                            visible: text !== ""
                            textStyle: root.theme.bodyMedium
                            font.pixelSize: Math.round(13 * TolvaTheme.textScale)
                            color: root.theme.onSurfaceVariant
                            text: tileHolder.modelData.description
                        }
                        TolvaText {
                            width: parent.width
                            visible: text !== ""
                            textStyle: root.theme.bodySmall
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            text: tileHolder.modelData.samples
                        }
                    }
                    TolvaProgressRing {
                        id: ring
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        value: tileHolder.modelData.learnt
                        total: tileHolder.modelData.total
                    }
                    TapHandler {
                        onTapped: {
                            TolvaHaptics.select()
                            if (root.stackModel)
                                root.stackModel.chooseLevel(root.sheetId, tileHolder.modelData.level)
                        }
                    }
                }
            }
        }
        Item { width: parent.width; height: 24 }
    }
}
