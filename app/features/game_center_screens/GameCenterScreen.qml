pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The game service's page ("/progress/game-center"): best scores, then achievements.
Item {
    id: root
    objectName: "gameCenterScreen"
    property var page: ({})
    property string pageKey
    property alias model: gameCenter

    readonly property var theme: TolvaTheme.current
    readonly property real contentWidth: Math.min(width, 640)

    GameCenterScreenModel { id: gameCenter }
    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar { id: bar; title: Messages.texts.leaderboard; showBack: true; onBack: navigation.back() }

    // Nothing reported yet: the board's picture and what fills it.
    Column {
        objectName: "gameCenterEmpty"
        visible: gameCenter.empty
        anchors.top: bar.bottom
        anchors.topMargin: 56
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.contentWidth - 64
        spacing: 16
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 36
            color: TolvaTheme.current.warmTint
            TolvaIcon {
                anchors.centerIn: parent
                asset: "qrc:/assets/icons/leaderboard.svg"
                size: 34
                color: root.theme.warmText
            }
        }
        TolvaText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: root.theme.bodyLarge
            color: root.theme.onSurfaceVariant
            text: Messages.texts.gameCenterEmpty
        }
    }

    ListView {
        id: rows
        objectName: "gameCenterRows"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.contentWidth - 32
        topMargin: 16
        bottomMargin: 24
        spacing: 8
        clip: true
        model: gameCenter.rows
        section.property: "kind"
        section.delegate: TolvaText {
            id: sectionLabel
            required property string section
            width: rows.width
            topPadding: 12
            bottomPadding: 4
            textStyle: root.theme.titleSmall
            font.weight: 700
            color: root.theme.onSurfaceVariant
            text: sectionLabel.section === "score" ? Messages.texts.gameCenterScoresTitle : Messages.texts.gameCenterAchievementsTitle
        }
        delegate: TolvaShadowBox {
            id: row
            required property string kind
            required property string title
            required property string value
            width: rows.width
            height: Math.max(56, rowTitle.implicitHeight + 24)
            color: root.theme.cardColor
            radius: 12
            shadowColor: root.theme.cardShadow
            shadowBlur: 6
            shadowOffsetY: 1
            TolvaIcon {
                id: rowIcon
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                asset: row.kind === "score" ? "qrc:/assets/icons/leaderboard.svg" : "qrc:/assets/icons/check_circle.svg"
                size: 22
                color: root.theme.warmText
            }
            TolvaText {
                id: rowTitle
                anchors.left: rowIcon.right
                anchors.leftMargin: 12
                anchors.right: rowValue.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.bodyMedium
                color: root.theme.onSurface
                text: row.title
            }
            TolvaText {
                id: rowValue
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.titleMedium
                font.weight: 700
                color: root.theme.onSurface
                wrapMode: Text.NoWrap
                text: row.value
            }
        }
    }
}
