import QtQuick
import Tolva.Screens

// The card shell of every learning face: a rounded surface with the face's content (scrollable
// by default), the category pill over its upper edge, and the optional hint (bottom left),
// corner actions (bottom right) and keyboard toggle (bottom centre). It takes 88 % of the
// height it is given, so that the bottom of the deck stays free.
Item {
    id: root
    default property alias content: contentColumn.data
    property string categoryName
    property Component cornerActions
    property Component hint
    property Component keyboardToggle
    property bool scrollable: true
    // What the keyboard goes to when the card comes (its body's main action), when set.
    property Item mainAction: null

    readonly property bool hasPill: categoryName !== ""
    // The pill sits across the card's upper edge; the content starts under it.
    readonly property real topPadding: hasPill ? pill.height - card.anchors.topMargin + 20 : 24

    Item {
        id: frame
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width
        height: parent.height * 0.88

        TolvaShadowBox {
            id: card
            objectName: "learnCard"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: root.hasPill ? Math.round(14 * TolvaTheme.textScale) : 0
            radius: 20
            color: TolvaTheme.current.surface
            shadowColor: TolvaTheme.current.raisedShadow
            shadowOffsetY: 2
            shadowBlur: 6

            Item {
                id: body
                anchors.fill: parent
                clip: true

                Flickable {
                    id: scroller
                    anchors.fill: parent
                    interactive: root.scrollable && contentHeight > height
                    clip: true
                    contentWidth: width
                    contentHeight: Math.max(height, contentColumn.implicitHeight + root.topPadding + 32)
                    boundsBehavior: Flickable.StopAtBounds

                    Column {
                        id: contentColumn
                        x: 24
                        width: scroller.width - 48
                        // Centred in the card while it fits, from the top when it scrolls.
                        y: Math.max(root.topPadding, (scroller.height - implicitHeight - 32 + root.topPadding) / 2)
                        spacing: 0
                    }
                }

                TolvaSlot {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    sourceComponent: root.hint
                }
                TolvaSlot {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    sourceComponent: root.cornerActions
                }
                TolvaSlot {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 12
                    sourceComponent: root.keyboardToggle
                }
            }
        }

        LearnCategoryPill {
            id: pill
            visible: root.hasPill
            name: root.categoryName
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
