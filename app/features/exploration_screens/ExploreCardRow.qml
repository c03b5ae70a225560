import QtQuick
import Tolva.Screens

// One row of a card list: a lesson tile for a lesson page, else the card tile. `list` is the
// ExploreCardListModel that owns the row; `rowData` the row's roles.
Item {
    id: root
    property ExploreCardListModel list: null
    property int row: -1
    property var rowData: ({})

    readonly property TolvaThemeData theme: TolvaTheme.current
    width: parent ? parent.width : 360
    height: rowData.isPage ? lesson.height : tile.height

    // Up and Down go to the row above or below, the keyboard's way through a long list.
    function stepRow(forward) {
        const from = Window.activeFocusItem
        const next = from ? from.nextItemInFocusChain(forward) : null
        // A row's stops are its card tile and its lesson tile, both children of the row.
        const nextRow = next ? next.parent as ExploreCardRow : null
        if (root.list && nextRow && nextRow.list === root.list)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    Keys.onUpPressed: stepRow(false)
    Keys.onDownPressed: stepRow(true)

    ExploreCardTile {
        id: tile
        visible: !root.rowData.isPage
        objectName: root.rowData.anchor ? "exploreFirstCardTile" : ""
        width: root.width
        list: root.list
        row: root.row
        original: root.rowData.original || ""
        secondLine: root.rowData.secondLine || ""
        toLearn: !!root.rowData.toLearn
        excluded: !!root.rowData.excluded
        learnt: !!root.rowData.learnt
        locked: !!root.rowData.locked
        recapLines: root.rowData.recapLines || []
    }

    TolvaTappable {
        id: lesson
        visible: root.rowData.isPage
        onActivated: if (root.list) root.list.openCard(root.row)
        readonly property ExploreCardListModel cardListRow: root.list
        Accessible.name: root.rowData.pageTitle || ""
        ringRadius: 12
        width: root.width
        height: visible ? Math.max(56, lessonTitle.implicitHeight + 24) : 0
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: root.theme.surface
            border.width: root.theme.isDark ? 0 : 1
            border.color: root.theme.outlineVariant
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: root.theme.onSurface
                opacity: lesson.pressed ? 0.06 : 0
            }
        }
        TolvaIcon {
            id: lessonIcon
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            asset: "qrc:/assets/icons/lecon.svg"
            size: 24
            color: root.theme.accentText
        }
        TolvaText {
            id: lessonTitle
            anchors.left: lessonIcon.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            textStyle: root.theme.titleSmall
            color: root.theme.onSurface
            maximumLineCount: TolvaTheme.textScale > 1.2 ? 2 : 1
            elide: Text.ElideRight
            text: root.rowData.pageTitle || ""
        }
    }
}
