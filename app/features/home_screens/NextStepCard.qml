pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The next-step card: header, title, time estimate, step segments and the main button, with
// the backlog's "why so many" and the session-done "learn new cards"; or the done card.
// `acted(action)`: 0 primary, 1 learnNew, 2 learnMore, 3 catchUpTips. What the card does not
// show (the done card, a button without its label) is made when it first shows.
TolvaShadowBox {
    id: root
    property var card: ({})
    property bool wide: false
    signal acted(int action)
    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool done: card.done === true

    implicitHeight: (done ? doneSlot.implicitHeight : stepColumn.implicitHeight) + 40
    color: theme.cardColor
    radius: 24
    shadowColor: theme.cardShadow
    shadowBlur: 16
    shadowOffsetY: 3

    Column {
        id: stepColumn
        visible: !root.done
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 10
        TolvaText {
            objectName: "cardHeader"
            width: parent.width
            textStyle: root.theme.labelMedium
            font.weight: 700
            font.letterSpacing: 0.6
            color: root.theme.accentText
            text: (root.card.header || "").toUpperCase()
        }
        TolvaText {
            objectName: "cardTitle"
            width: parent.width
            textStyle: root.wide ? root.theme.headlineMedium : root.theme.headlineSmall
            font.weight: 800
            color: root.theme.onSurface
            text: root.card.title || ""
        }
        Row {
            spacing: 6
            TolvaIcon { asset: "qrc:/assets/icons/pending.svg"; size: 16; color: root.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            TolvaText {
                objectName: "cardMeta"
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.bodyMedium
                color: root.theme.onSurfaceVariant
                text: root.card.meta || ""
            }
        }
        Row {
            objectName: "stepSegments"
            visible: (root.card.segmentCount || 0) > 0
            width: parent.width
            spacing: 4
            Repeater {
                model: root.card.segmentCount || 0
                delegate: Rectangle {
                    required property int index
                    readonly property int segmentDone: root.card.segmentDone || 0
                    width: (parent.width - (root.card.segmentCount - 1) * 4) / root.card.segmentCount
                    height: 6
                    radius: 3
                    color: index < segmentDone ? TolvaTheme.teal
                         : index === segmentDone ? TolvaTheme.current.selectedFill
                         : root.theme.surfaceContainerHighest
                }
            }
        }
        Item { width: 1; height: 4 }
        TolvaButton {
            objectName: "cardPrimary"
            variant: TolvaButtonVariant.Brand
            label: root.card.primaryLabel || ""
            action: function() { TolvaHaptics.select(); root.acted(0) }
        }
        TolvaSlot {
            readonly property bool wanted: (root.card.learnNewLabel || "") !== ""
            visible: wanted
            width: parent.width
            sourceComponent: wanted ? learnNewButton : null
        }
        TolvaSlot {
            readonly property bool wanted: (root.card.whyManyLabel || "") !== ""
            visible: wanted
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: wanted ? whyManyButton : null
        }
    }
    Component {
        id: learnNewButton
        TolvaButton {
            objectName: "cardLearnNew"
            variant: TolvaButtonVariant.Outlined
            label: root.card.learnNewLabel || ""
            action: function() { TolvaHaptics.select(); root.acted(1) }
        }
    }
    Component {
        id: whyManyButton
        TolvaButton {
            objectName: "cardWhyMany"
            variant: TolvaButtonVariant.Text
            icon: "qrc:/assets/icons/help.svg"
            label: root.card.whyManyLabel || ""
            action: function() { TolvaHaptics.select(); root.acted(3) }
        }
    }

    TolvaSlot {
        id: doneSlot
        visible: root.done
        x: 20
        y: 20
        width: parent.width - 40
        sourceComponent: root.done ? doneCard : null
    }
    Component {
        id: doneCard
        Column {
            objectName: "doneCard"
            width: doneSlot.width
            spacing: 10
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56
                radius: 28
                color: TolvaTheme.current.selectedFill
                TolvaIcon { anchors.centerIn: parent; asset: "qrc:/assets/icons/check_circle.svg"; size: 30; color: root.theme.accentText }
            }
            TolvaText {
                objectName: "doneTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.headlineSmall
                font.weight: 800
                color: root.theme.onSurface
                text: root.card.doneTitle || ""
            }
            TolvaText {
                objectName: "doneLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                textStyle: root.theme.bodyMedium
                color: root.theme.onSurfaceVariant
                text: root.card.doneLine || ""
            }
            Item { width: 1; height: 4 }
            TolvaButton {
                objectName: "cardLearnMore"
                variant: TolvaButtonVariant.Outlined
                label: root.card.learnMoreLabel || ""
                action: function() { TolvaHaptics.select(); root.acted(2) }
            }
        }
    }
}
