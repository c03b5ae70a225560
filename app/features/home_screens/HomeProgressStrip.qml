pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The home's progress strip, one tappable surface: the streak, the week's dots, the daily goal
// when there is one, and the learned and long-term counts.
TolvaTappable {
    id: root
    onActivated: {
        TolvaHaptics.select()
        root.tapped()
    }
    ringRadius: 18
    // A screen reader says the strip's words as its name (the texts inside are not read again).
    Accessible.name: TolvaMarkup.spokenList(!root.model ? [] : [
        Messages.texts.progressionStreak.trim(), root.model.streakText, root.model.weekSpoken,
        root.model.hasGoal ? Messages.texts.homeDailyGoal : "", root.model.hasGoal ? root.model.goalText : "",
        Messages.texts.homeCardsLearned, root.model.knownText, root.model.learnedThisWeekText,
        Messages.texts.homeLongTerm, root.model.matureText])
    property NextStepHomeModel model
    signal tapped()
    readonly property TolvaThemeData theme: TolvaTheme.current

    implicitHeight: column.implicitHeight + 32
    TolvaShadowBox {
        anchors.fill: parent
        color: root.pressed ? root.theme.surfaceContainerHighest : root.theme.cardColor
        radius: 20
        shadowColor: root.theme.cardShadow
        shadowBlur: 12
        shadowOffsetY: 2
    }

    component Divider: Rectangle { width: parent.width; height: 1; color: TolvaTheme.current.divider }

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 14

        Row {
            width: parent.width
            spacing: 8
            TolvaIcon { asset: "qrc:/assets/icons/flame.svg"; size: 20; color: TolvaTheme.amber; decorative: true; anchors.verticalCenter: parent.verticalCenter }
            TolvaText {
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.labelLarge
                color: root.theme.onSurfaceVariant
                wrapMode: Text.NoWrap
                text: Messages.texts.progressionStreak.trim()
            }
            TolvaText {
                Accessible.ignored: true
                objectName: "streakText"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x
                textStyle: root.theme.titleSmall
                font.weight: 800
                color: root.theme.onSurface
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                text: root.model ? root.model.streakText : ""
            }
        }

        Row {
            objectName: "weekDots"
            width: parent.width
            Repeater {
                model: root.model ? root.model.week : null
                delegate: Column {
                    id: day
                    required property string dayName
                    required property bool active
                    required property bool isToday
                    width: parent.width / 7
                    spacing: 6
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 26
                        height: 26
                        radius: 13
                        color: day.active ? TolvaTheme.teal : day.isToday ? TolvaTheme.current.warmTint
                                                              : root.theme.surfaceContainerHighest
                        border.width: !day.active && day.isToday ? 2 : 0
                        border.color: TolvaTheme.amber
                        TolvaIcon {
                            visible: day.active
                            anchors.centerIn: parent
                            asset: "qrc:/assets/icons/check.svg"
                            size: 16
                            color: root.theme.onPrimary
                        }
                    }
                    TolvaText {
                        Accessible.ignored: true
                        anchors.horizontalCenter: parent.horizontalCenter
                        textStyle: root.theme.labelSmall
                        font.weight: day.isToday ? 800 : 500
                        color: day.isToday ? root.theme.onSurface : root.theme.onSurfaceVariant
                        wrapMode: Text.NoWrap
                        text: day.dayName
                    }
                }
            }
        }

        Divider { visible: root.model && root.model.hasGoal }
        // Made when a goal is set: most learners have none.
        TolvaSlot {
            id: goalSlot
            readonly property bool wanted: !!root.model && root.model.hasGoal
            visible: wanted
            width: parent.width
            sourceComponent: wanted ? goalRow : null
        }
        Component {
            id: goalRow
            Column {
                objectName: "goalRow"
                width: goalSlot.width
                spacing: 6
                Row {
                    width: parent.width
                    spacing: 8
                    TolvaText {
                        Accessible.ignored: true
                        textStyle: root.theme.labelMedium
                        font.weight: 700
                        color: root.theme.onSurfaceVariant
                        wrapMode: Text.NoWrap
                        text: Messages.texts.homeDailyGoal.toUpperCase()
                    }
                    TolvaText {
                        Accessible.ignored: true
                        objectName: "goalText"
                        width: parent.width - x
                        horizontalAlignment: Text.AlignRight
                        textStyle: root.theme.labelMedium
                        color: root.theme.onSurface
                        elide: Text.ElideRight
                        wrapMode: Text.NoWrap
                        text: root.model ? root.model.goalText : ""
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 8
                    radius: 4
                    color: root.theme.surfaceContainerHighest
                    Rectangle {
                        width: parent.width * (root.model ? root.model.goalFraction : 0)
                        height: parent.height
                        radius: 4
                        color: TolvaTheme.teal
                    }
                }
            }
        }

        Divider {}
        Row {
            width: parent.width
            spacing: 12
            Column {
                objectName: "learnedKpi"
                width: (parent.width - parent.spacing) / 2
                spacing: 2
                TolvaText {
                    Accessible.ignored: true
                    width: parent.width
                    textStyle: root.theme.labelMedium
                    color: root.theme.onSurfaceVariant
                    text: Messages.texts.homeCardsLearned
                }
                TolvaText {
                    Accessible.ignored: true
                    textStyle: root.theme.headlineSmall
                    font.weight: 800
                    color: root.theme.onSurface
                    text: root.model ? root.model.knownText : ""
                }
                TolvaText {
                    Accessible.ignored: true
                    visible: text !== ""
                    textStyle: root.theme.labelSmall
                    font.weight: 700
                    color: root.theme.accentText
                    text: root.model ? root.model.learnedThisWeekText : ""
                }
            }
            Column {
                objectName: "longTermKpi"
                width: (parent.width - parent.spacing) / 2
                spacing: 2
                Row {
                    spacing: 4
                    width: parent.width
                    TolvaText {
                        Accessible.ignored: true
                        width: Math.min(implicitWidth, parent.width - 20)
                        textStyle: root.theme.labelMedium
                        color: root.theme.onSurfaceVariant
                        text: Messages.texts.homeLongTerm
                    }
                    TolvaIconButton {
                        id: info
                        objectName: "longTermInfo"
                        // Space or Enter shows the text until the focus leaves.
                        property bool opened: false
                        width: 16
                        height: 16
                        icon: "qrc:/assets/icons/info.svg"
                        iconSize: 16
                        label: Messages.texts.homeLongTermInfo
                        onActivated: opened = !opened
                        onActiveFocusChanged: if (!activeFocus) opened = false
                        HoverHandler { id: infoHover }
                        ToolTipText {
                            shownNow: infoHover.hovered || info.pressed || (info.opened && info.activeFocus)
                            text: Messages.texts.homeLongTermInfo
                        }
                    }
                }
                TolvaText {
                    Accessible.ignored: true
                    textStyle: root.theme.headlineSmall
                    font.weight: 800
                    color: root.theme.onSurface
                    text: root.model ? root.model.matureText : ""
                }
            }
        }
    }

    component ToolTipText: Rectangle {
        property bool shownNow: false
        property alias text: tipLabel.text
        visible: shownNow
        z: 10
        y: -height - 6
        x: -width + 16
        width: Math.min(260, tipLabel.implicitWidth + 20)
        height: tipLabel.implicitHeight + 14
        radius: 6
        color: TolvaTheme.current.snackBarBackground
        TolvaText {
            id: tipLabel
            x: 10
            y: 7
            width: parent.width - 20
            textStyle: TolvaTheme.current.bodySmall
            color: TolvaTheme.current.snackBarForeground
        }
    }
}
