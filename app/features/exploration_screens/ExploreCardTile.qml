import QtQuick
import Tolva.Screens

// One card of a browsing list: sound, text and state text, and the state button (a lock for a
// locked bonus card). A generated recap shows its texts one under the other. `list` is the
// ExploreCardListModel that owns the row and runs the tile's actions.
TolvaTappable {
    id: root
    property ExploreCardListModel list: null
    property int row: -1
    property string original
    property string secondLine
    property bool toLearn: false
    property bool excluded: false
    property bool learnt: false
    property bool locked: false
    property var recapLines: []

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool recap: recapLines && recapLines.length > 0
    // A card to learn sits on a pale yellow in light, a dim gold in dark (bright yellow glares there).
    readonly property color toLearnFill: theme.warmContainer
    readonly property bool paleFill: toLearn && !theme.isDark

    width: parent ? parent.width : 360
    implicitHeight: Math.max(64, content.implicitHeight + 20)
    height: implicitHeight
    onActivated: if (root.list) root.list.openCard(root.row)
    // One Tab stop per card: Left and Right reach its sound and its state button (which a
    // screen reader lists as the card's own controls), and come back to the card.
    activeFocusOnTab: true
    readonly property ExploreCardListModel cardListRow: root.list
    Keys.onLeftPressed: {
        if (stateButton.activeFocus)
            root.forceActiveFocus(Qt.TabFocusReason)
        else if (!audio.activeFocus && audio.visible)
            audio.forceActiveFocus(Qt.TabFocusReason)
    }
    Keys.onRightPressed: {
        if (audio.activeFocus)
            root.forceActiveFocus(Qt.TabFocusReason)
        else if (!stateButton.activeFocus && stateButton.visible)
            stateButton.forceActiveFocus(Qt.TabFocusReason)
    }
    // The second line is the card's state when it has one ("Learned"): said as a state, not
    // as the card's translation.
    readonly property string spokenState: root.toLearn || root.excluded || root.learnt
                                          ? Messages.text("cardStateSpoken", [root.secondLine]) : ""
    Accessible.name: root.recap ? root.recapLines.join(" ").replace(/<[^>]*>/g, "")
                   : TolvaMarkup.spokenList([root.original, root.spokenState !== "" ? root.spokenState : root.secondLine])
    ringRadius: 12

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 10
        color: root.toLearn ? root.toLearnFill : root.theme.surface
        border.width: root.theme.isDark || root.toLearn ? 0 : 1
        border.color: root.theme.outlineVariant
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: root.theme.onSurface
            opacity: root.pressed ? 0.06 : 0
        }
    }

    TolvaTappable {
        id: audio
        objectName: "tileAudio"
        x: 4
        width: 44
        height: 44
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.recap
        // Reached with the arrows from the card, not with Tab.
        activeFocusOnTab: false
        Accessible.name: Messages.texts.listen
        onActivated: if (root.list) root.list.playCard(root.row)
        ringRadius: 22
        TolvaIcon {
            anchors.centerIn: parent
            asset: "qrc:/assets/icons/audio.svg"
            size: 24
            color: root.paleFill ? root.theme.accentInk : root.theme.accentText
        }
    }

    Column {
        id: content
        anchors.left: root.recap ? parent.left : audio.right
        anchors.leftMargin: root.recap ? 16 : 4
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        TolvaText {
            visible: !root.recap
            width: parent.width
            textStyle: root.theme.bodyLarge
            color: root.theme.onSurface
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.original
        }
        TolvaText {
            visible: !root.recap && root.secondLine !== ""
            width: parent.width
            textStyle: root.theme.bodyMedium
            color: root.theme.onSurfaceVariant
            maximumLineCount: 1
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            text: root.secondLine
        }
        Repeater {
            model: root.recap ? root.recapLines : []
            // Each line in the column, as wide as it.
            delegate: TolvaCardText {
                required property string modelData
                width: parent ? parent.width : 0
                font.family: TolvaTheme.current.bodyMedium.family
                font.pixelSize: Math.round(TolvaTheme.current.bodyMedium.size * TolvaTheme.textScale)
                color: TolvaTheme.current.onSurface
                html: modelData
            }
        }
    }

    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        TolvaIcon {
            visible: root.locked
            anchors.centerIn: parent
            asset: "qrc:/assets/icons/lock.svg"
            size: 24
            color: root.theme.onSurfaceVariant
        }
        CardStateButton {
            id: stateButton
            objectName: "tileState"
            activeFocusOnTab: false
            visible: !root.locked
            anchors.centerIn: parent
            toLearn: root.toLearn
            excluded: root.excluded
            learnt: root.learnt
            tooltip: root.learnt ? Messages.texts.learnedCard : Messages.texts.addCardAction
            Accessible.description: root.spokenState
            onPressed: if (root.list) root.list.cycleState(root.row)
        }
    }
}
