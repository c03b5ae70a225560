pragma ComponentBehavior: Bound

import QtQuick
import Tolva

// The tab shell around the current branch: a bottom bar of five tabs on narrow windows, a side
// rail with more entries on wide ones (labels under the icons, or inline from 1024 wide).
Item {
    id: shell
    property alias model: navModel
    readonly property int layout: navModel.layoutFor(width, height)
    readonly property bool wide: layout !== NavShellModel.Bar
    readonly property color idleColor: theme.onSurfaceVariant
    readonly property color selectedColor: theme.accentText
    readonly property TolvaThemeData theme: TolvaTheme.current

    // The icons of the second tab in the bar and in the rail: the home tutorial points at the
    // one shown.
    property Item barReviewIcon: null
    property Item railReviewIcon: null

    // The rail and the bar are made the first time the window's size asks for them, and kept:
    // a window that stays narrow makes no rail. The rail is made inside the page's background,
    // which comes before the branch, as the rail does in the Tab order.
    property Item rail: null
    property Item bar: null
    readonly property real railWidth: wide ? (layout === NavShellModel.ExtendedRail ? 232 : 88) : 0
    readonly property real barHeight: wide ? 0 : 64
    function makeLayout() {
        if (shell.wide && !shell.rail)
            shell.rail = railComponent.createObject(backdrop)
        else if (!shell.wide && !shell.bar)
            shell.bar = barComponent.createObject(shell)
    }
    Component { id: railComponent; NavRail {} }
    Component { id: barComponent; NavBar {} }

    NavShellModel {
        id: navModel
        tutorialHost: shell
        reviewTabTarget: shell.wide ? shell.railReviewIcon : shell.barReviewIcon
    }
    RouterModel { id: router }

    function choose(action) {
        TolvaHaptics.select()
        action()
    }

    // The hub of the fifth tab has no place on a wide window: its entries are in the rail.
    function checkHub() {
        if (shell.wide && navModel.location === "/settings")
            Qt.callLater(function() { if (shell.wide) navModel.leaveHubOnWide() })
    }
    onWideChanged: {
        makeLayout()
        checkHub()
    }
    Connections {
        target: navModel
        function onChanged() { shell.checkHub() }
        function onConfirmLeaveRequested(title, content, confirmLabel, cancelLabel) {
            TolvaModal.showDialog(shell, {title: title, content: content, confirmLabel: confirmLabel, cancelLabel: cancelLabel})
                .then(function(answer) { navModel.answerLeave(answer) })
        }
        function onNoticeRequested(title, content, confirmLabel, cancelLabel) {
            TolvaModal.showDialog(shell, {title: title, content: content, confirmLabel: confirmLabel, cancelLabel: cancelLabel})
                .then(function(answer) { navModel.answerNotice(answer) })
        }
    }
    Component.onCompleted: {
        makeLayout()
        checkHub()
    }

    Rectangle { id: backdrop; anchors.fill: parent; color: shell.theme.page }

    // The side rail.
    component NavRail: Rectangle {
        id: rail
        objectName: "navRail"
        visible: shell.wide
        width: shell.railWidth
        height: parent.height
        color: shell.theme.surface
        Flickable {
            anchors.fill: parent
            clip: true
            contentHeight: Math.max(height, railColumn.implicitHeight + 24)
            Column {
                id: railColumn
                y: 12
                width: parent.width
                spacing: shell.layout === NavShellModel.ExtendedRail ? 2 : 6
                // Made only while the rail shows: a window that opens narrow makes no entry,
                // icon or fitted label of it.
                Repeater {
                    model: shell.wide ? navModel.wideEntries : null
                    delegate: TolvaTappable {
                        id: entry
                        required property string entryId
                        required property string labelKey
                        required property string label
                        required property string icon
                        required property bool hasBadge
                        required property string badge
                        required property bool selected
                        required property int index
                        readonly property bool extended: shell.layout === NavShellModel.ExtendedRail
                        readonly property color tint: selected ? shell.selectedColor : shell.idleColor
                        objectName: "railEntry_" + entryId
                        width: railColumn.width
                        height: extended ? 48 : 64
                        readonly property string shownLabel: label !== "" ? label : Messages.texts[labelKey]
                        onActivated: shell.choose(function() { navModel.activateEntry(entry.entryId) })
                        activeFocusOnTab: true
                        Accessible.role: Accessible.PageTab
                        Accessible.name: shownLabel + (hasBadge && badge !== "" ? " (" + badge + ")" : "")
                        Accessible.selected: selected
                        // Inside the entry, on its highlight.
                        ringGap: -4
                        ringRadius: 12
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: 4
                            radius: 12
                            color: entry.selected ? TolvaTheme.current.selectedFill : "transparent"
                        }
                        Component.onCompleted: if (index === 1) shell.railReviewIcon = railIcon
                        NavIconWithBadge {
                            id: railIcon
                            x: entry.extended ? 20 : (entry.width - width) / 2
                            y: entry.extended ? (entry.height - height) / 2 : 8
                            asset: entry.icon
                            tint: entry.tint
                            badge: entry.badge
                            hasBadge: entry.hasBadge
                        }
                        TolvaText {
                            x: entry.extended ? 56 : 4
                            width: entry.extended ? entry.width - 64 : entry.width - 8
                            y: entry.extended ? (entry.height - height) / 2 : 38
                            horizontalAlignment: entry.extended ? Text.AlignLeft : Text.AlignHCenter
                            textStyle: shell.theme.labelMedium
                            wrapMode: Text.NoWrap
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 8
                            color: entry.tint
                            elide: Text.ElideRight
                            text: entry.shownLabel
                        }
                    }
                }
            }
        }
        Rectangle {
            x: rail.width
            width: 1
            height: parent.height
            color: shell.theme.divider
        }
    }

    // The branch in front, faded in each time the tab changes.
    Item {
        id: body
        x: shell.wide ? shell.railWidth + 1 : 0
        width: parent.width - x
        height: parent.height - shell.barHeight
        clip: true
        readonly property bool framed: shell.wide && navModel.prototype && navModel.currentBranch !== 0
        NavigatorView {
            id: branchNav
            objectName: "branchNavigator"
            width: body.framed ? Math.min(600, body.width) : body.width
            height: body.height
            anchors.horizontalCenter: parent.horizontalCenter
            pages: router.branchPages
            // Made from its file: the navigator makes the pages, and a component declared in this
            // file could only be made here.
            pageDelegate: Qt.createComponent("RoutePage.qml")
        }
        NumberAnimation {
            id: fadeIn
            target: branchNav; property: "opacity"; from: 0; to: 1; duration: 300
        }
        // The keyboard stays on the tab that was chosen: a screen reader says the page that the
        // tab brings by its title (a deeper page of the tab when the tab kept one: "Lessons"
        // under Home), then what the page says as it comes (the progress's figures), and learns
        // at once that it shows, not after its fade.
        TolvaScreenReaderNotice { id: tabPageNotice; objectName: "tabPageNotice" }
        function pageCame() {
            const page = branchNav.currentItem as RoutePage
            if (!page)
                return
            page.accessibleShown()
            tabPageNotice.say(page.arrivalWords !== "" ? page.title + ". " + page.arrivalWords : page.title)
            // A page that comes before its figures says them with its title once they come.
            body.awaitedWords = page.arrivalWords === "" ? page : null
        }
        property RoutePage awaitedWords: null
        Connections {
            target: body.awaitedWords
            function onArrivalWordsChanged() {
                const page = body.awaitedWords
                if (!page || page !== branchNav.currentItem || page.arrivalWords === "")
                    return
                body.awaitedWords = null
                tabPageNotice.say(page.title + ". " + page.arrivalWords)
            }
        }
        Connections {
            target: router
            // Not bound to the router's branch: a binding on the same signal could take the new
            // branch before the handler compares, and the change went unseen.
            property int lastBranch: -1
            Component.onCompleted: lastBranch = router.currentBranch
            function onChanged() {
                if (router.currentBranch !== lastBranch) {
                    lastBranch = router.currentBranch
                    branchNav.immediateNext = true
                    fadeIn.restart()
                    Qt.callLater(body.pageCame)
                }
            }
        }
    }

    // The bottom bar.
    component NavBar: Rectangle {
        id: bar
        objectName: "navBar"
        visible: !shell.wide
        Accessible.role: Accessible.PageTabList
        anchors.bottom: parent.bottom
        width: parent.width
        height: shell.barHeight
        color: shell.theme.surface
        Rectangle { width: parent.width; height: 1; color: shell.theme.divider }
        Row {
            anchors.fill: parent
            Repeater {
                model: shell.wide ? null : navModel.tabs
                delegate: TolvaTappable {
                    id: tab
                    required property string labelKey
                    required property string icon
                    required property bool hasBadge
                    required property string badge
                    required property bool selected
                    required property int index
                    readonly property color tint: selected ? shell.selectedColor : shell.idleColor
                    objectName: "tab_" + index
                    width: bar.width / 5
                    height: bar.height
                    onActivated: shell.choose(function() { navModel.selectTab(tab.index) })
                    activeFocusOnTab: true
                    Accessible.role: Accessible.PageTab
                    Accessible.name: Messages.texts[labelKey] + (hasBadge && badge !== "" ? " (" + badge + ")" : "")
                    Accessible.selected: selected
                    // Inside the tab.
                    ringGap: -4
                    ringRadius: 12
                    Component.onCompleted: if (index === 1) shell.barReviewIcon = tabIcon
                    NavIconWithBadge {
                        id: tabIcon
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 10
                        asset: tab.icon
                        tint: tab.tint
                        badge: tab.badge
                        hasBadge: tab.hasBadge
                    }
                    TolvaText {
                        y: 38
                        width: parent.width - 4
                        x: 2
                        height: parent.height - y - 4
                        horizontalAlignment: Text.AlignHCenter
                        textStyle: shell.theme.labelSmall
                        font.pixelSize: 11 * TolvaTheme.textScale
                        // Large text sizes shrink the label to the tab rather than clip it.
                        wrapMode: Text.NoWrap
                        fontSizeMode: Text.Fit
                        minimumPixelSize: 8
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1
                        color: tab.tint
                        elide: Text.ElideRight
                        text: Messages.texts[tab.labelKey]
                    }
                }
            }
        }
    }
}
