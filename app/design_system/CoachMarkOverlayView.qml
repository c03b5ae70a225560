pragma ComponentBehavior: Bound

import QtQuick
import Tolva.Core

// The coach mark over the whole window: a veil with a spotlight hole around the current step's
// target and a bubble with the mascot, the message, step dots and buttons. Made by
// CoachMark.show; it hides while the page that started it is not the current one.
Item {
    id: root
    objectName: "coachMarkOverlay"
    property CoachMarkController controller
    property Item host
    // Safe-area insets of the window (none on this platform).
    property real safeTop: 0
    property real safeBottom: 0

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property color veilColor: theme.coachVeil
    readonly property color ringColor: theme.primary
    property rect targetRect: Qt.rect(0, 0, -1, -1)
    // Recomputed on every step (the index is read so that the binding follows it).
    readonly property var geometry: controller && controller.index >= 0
                                    ? controller.layout(width, height, safeTop, safeBottom, targetRect) : ({})

    function windowRoot(item) {
        let p = item
        while (p && p.parent)
            p = p.parent
        return p
    }
    // The target's box in window coordinates, or an invalid rectangle when it cannot be measured.
    function measure() {
        const t = controller ? controller.target : null
        if (!t || !(t instanceof Item) || windowRoot(t) !== parent) {
            targetRect = Qt.rect(0, 0, -1, -1)
            return
        }
        const p = t.mapToItem(null, 0, 0)
        targetRect = Qt.rect(p.x, p.y, t.width, t.height)
    }
    // Measures now and once more after the next frame, on the new layout.
    function remeasure() {
        measure()
        Qt.callLater(measure)
        settle.restart()
    }

    parent: host ? windowRoot(host) : null
    anchors.fill: parent
    z: 2000000
    visible: controller !== null && !controller.finished && controller.hostRouteCurrent

    Component.onCompleted: {
        remeasure()
        Qt.callLater(takeKeyboard)
    }
    onWidthChanged: remeasure()
    onHeightChanged: remeasure()
    onVisibleChanged: {
        if (visible) {
            remeasure()
            Qt.callLater(takeKeyboard)
        } else {
            giveKeyboardBack()
        }
    }

    // The veil stops only the pointer: while the mark is shown the keyboard is in the bubble
    // (its main button has the focus, Tab goes between its buttons, Escape skips), and it goes
    // back where it was when the mark hides.
    property Item focusBefore: null
    // What the page gave the keyboard to as the mark came, when it is a text to hear rather than
    // a control (a turned card's answer): said first with the mark, since the bubble took the
    // keyboard before a screen reader said it.
    readonly property string heldBack: {
        const before = root.focusBefore
        return before && !before.activeFocusOnTab && before.Accessible.role === Accessible.StaticText ? before.Accessible.name : ""
    }
    function takeKeyboard() {
        if (!visible || mainButton.activeFocus)
            return
        if (!focusBefore)
            focusBefore = Window.activeFocusItem
        mainButton.forceActiveFocus(Qt.TabFocusReason)
    }
    function giveKeyboardBack() {
        const before = focusBefore
        focusBefore = null
        if (before && before.visible)
            before.forceActiveFocus()
    }
    // A page that moves the keyboard as it changes while the mark is shown (a turned card's
    // answer takes it): the bubble takes it back, and that item has it when the mark hides.
    readonly property Item keyboardAt: Window.activeFocusItem
    onKeyboardAtChanged: {
        if (!visible || !keyboardAt || inBubble(keyboardAt))
            return
        focusBefore = keyboardAt
        Qt.callLater(takeKeyboard)
    }
    function inBubble(item) {
        for (let p = item; p; p = p.parent) {
            if (p === bubble)
                return true
        }
        return false
    }
    function otherButton() {
        if (skipButton.visible && !skipButton.activeFocus)
            skipButton.forceActiveFocus(Qt.TabFocusReason)
        else if (!mainButton.activeFocus)
            mainButton.forceActiveFocus(Qt.TabFocusReason)
        else
            // The only button keeps the keyboard: Tab says the mark again rather than nothing.
            tabNotice.say(mainButton.label + ". " + mainButton.description)
    }
    TolvaScreenReaderNotice { id: tabNotice; objectName: "coachMarkTabNotice" }
    // Escape and the mouse's back button skip the mark, as the window's back keys find the
    // back control in front.
    readonly property bool backControl: true
    function activate() { leave() }
    function leave() {
        if (root.controller)
            root.controller.isLast ? root.controller.next() : root.controller.skip()
    }
    Connections {
        target: root.controller
        function onIndexChanged() {
            root.remeasure()
            Qt.callLater(root.takeKeyboard)
        }
    }
    Timer {
        id: settle
        interval: 16
        onTriggered: root.measure()
    }

    // The veil with its hole, of plain rectangles: bands around the hole's box, the box's
    // corners outside the rounded hole (the inner edge of a thick rounded border, clipped to the
    // box), and the ring. A painted veil would keep a picture of the whole window.
    Item {
        id: veil
        objectName: "coachMarkVeil"
        anchors.fill: parent
        readonly property bool hasHole: !!root.geometry.hasTarget
        // Whole pixels, so that the bands and the corners meet without a seam.
        readonly property real holeX: hasHole ? Math.round(root.geometry.hole.x) : 0
        readonly property real holeY: hasHole ? Math.round(root.geometry.hole.y) : height
        readonly property real holeWidth: hasHole ? Math.round(root.geometry.hole.width) : 0
        readonly property real holeHeight: hasHole ? Math.round(root.geometry.hole.height) : 0
        readonly property real holeRadius: !hasHole ? 0 : root.geometry.circle ? holeWidth / 2 : root.geometry.holeRadius
        readonly property real bandTop: Math.max(0, Math.min(height, holeY))
        readonly property real bandBottom: Math.max(bandTop, Math.min(height, holeY + holeHeight))
        readonly property real bandLeft: Math.max(0, Math.min(width, holeX))
        readonly property real bandRight: Math.max(bandLeft, Math.min(width, holeX + holeWidth))

        Rectangle {
            width: parent.width
            height: veil.bandTop
            color: root.veilColor
        }
        Rectangle {
            y: veil.bandBottom
            width: parent.width
            height: parent.height - veil.bandBottom
            color: root.veilColor
        }
        Rectangle {
            y: veil.bandTop
            width: veil.bandLeft
            height: veil.bandBottom - veil.bandTop
            color: root.veilColor
        }
        Rectangle {
            x: veil.bandRight
            y: veil.bandTop
            width: parent.width - veil.bandRight
            height: veil.bandBottom - veil.bandTop
            color: root.veilColor
        }
        Item {
            x: veil.holeX
            y: veil.holeY
            width: veil.holeWidth
            height: veil.holeHeight
            clip: true
            visible: veil.hasHole && veil.holeRadius > 0
            Rectangle {
                x: -veil.holeRadius
                y: -veil.holeRadius
                width: parent.width + 2 * veil.holeRadius
                height: parent.height + 2 * veil.holeRadius
                radius: 2 * veil.holeRadius
                color: "transparent"
                border.width: veil.holeRadius
                border.color: root.veilColor
                antialiasing: true
            }
        }
        Rectangle {
            objectName: "coachMarkRing"
            visible: veil.hasHole
            x: veil.holeX - 1
            y: veil.holeY - 1
            width: veil.holeWidth + 2
            height: veil.holeHeight + 2
            radius: veil.holeRadius + 1
            color: "transparent"
            border.width: 2
            border.color: root.ringColor
            antialiasing: true
        }
    }

    MouseArea {
        // Every tap outside the bubble goes to the next step. A tap in the hole also reaches the
        // control it shows (the learner does what the mark points at: a rating is not lost);
        // elsewhere nothing reaches the page below.
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            const g = root.geometry
            const h = g.hasTarget ? g.hole : null
            if (h && mouse.x >= h.x && mouse.x <= h.x + h.width && mouse.y >= h.y && mouse.y <= h.y + h.height) {
                mouse.accepted = false
                root.controller.next()
            }
        }
        onClicked: root.controller.next()
        onWheel: wheel => wheel.accepted = true
    }

    TolvaShadowBox {
        id: bubble
        objectName: "coachMarkBubble"
        readonly property string placement: root.geometry.bubble || "centered"
        x: root.geometry.bubbleX || 16
        width: root.geometry.bubbleWidth || Math.max(0, root.width - 32)
        height: Math.min(content.implicitHeight + 32, root.geometry.maxBubbleHeight || root.height)
        y: placement === "below" ? root.geometry.bubbleTop
         : placement === "above" ? root.height - root.geometry.bubbleBottom - height
         : (root.height - height) / 2
        color: root.theme.surface
        radius: 20
        shadowColor: root.theme.raisedShadow
        shadowOffsetY: 4
        shadowBlur: 24

        MouseArea {
            // Taps on the bubble itself do nothing.
            anchors.fill: parent
        }

        Flickable {
            anchors.fill: parent
            anchors.margins: 16
            contentWidth: width
            contentHeight: content.implicitHeight
            clip: contentHeight > height
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: content
                width: parent.width
                spacing: 16

                Row {
                    width: parent.width
                    spacing: 12
                    Image {
                        id: mascot
                        source: root.controller ? root.controller.avatarAsset : ""
                        height: 48
                        width: implicitHeight > 0 ? 48 * implicitWidth / implicitHeight : 48
                        sourceSize.height: Math.ceil(48 * Screen.devicePixelRatio)
                        fillMode: Image.PreserveAspectFit
                    }
                    Text {
                        objectName: "coachMarkMessage"
                        width: parent.width - mascot.width - parent.spacing
                        text: root.controller ? root.controller.message : ""
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        font.family: "Roboto"
                        font.pixelSize: Math.round(15 * TolvaTheme.textScale)
                        lineHeightMode: Text.FixedHeight
                        lineHeight: Math.round(font.pixelSize * 1.35)
                        color: root.theme.onSurface
                    }
                }

                Item {
                    width: parent.width
                    height: Math.max(dots.height, mainButton.height)

                    Row {
                        id: dots
                        objectName: "coachMarkDots"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.controller && root.controller.count > 1
                        Repeater {
                            model: root.controller ? root.controller.count : 0
                            Item {
                                id: dotSlot
                                required property int index
                                width: dot.width + 4
                                height: 6
                                Rectangle {
                                    id: dot
                                    x: 2
                                    width: dotSlot.index === root.controller.index ? 18 : 6
                                    height: 6
                                    radius: 3
                                    color: dotSlot.index === root.controller.index ? root.ringColor : root.theme.outline
                                }
                            }
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        TolvaButton {
                            id: skipButton
                            objectName: "coachMarkSkip"
                            // On the button itself: a focused control moves the focus on Tab
                            // before its parents see the key.
                            Keys.onTabPressed: root.otherButton()
                            Keys.onBacktabPressed: root.otherButton()
                            Keys.onEscapePressed: root.leave()
                            visible: root.controller && !root.controller.isLast
                            anchors.verticalCenter: parent.verticalCenter
                            width: implicitWidth
                            variant: TolvaButtonVariant.Text
                            foregroundOverride: root.theme.onSurfaceVariant
                            label: root.controller ? root.controller.skipLabel : ""
                            action: function() { root.controller.skip() }
                        }
                        TolvaButton {
                            id: mainButton
                            objectName: "coachMarkNext"
                            // On the button itself: a focused control moves the focus on Tab
                            // before its parents see the key.
                            Keys.onTabPressed: root.otherButton()
                            Keys.onBacktabPressed: root.otherButton()
                            Keys.onEscapePressed: root.leave()
                            anchors.verticalCenter: parent.verticalCenter
                            width: implicitWidth
                            variant: TolvaButtonVariant.Primary
                            label: !root.controller ? ""
                                 : root.controller.isLast ? root.controller.doneLabel : root.controller.nextLabel
                            // The button has the focus: a screen reader says the mark's text with it.
                            description: root.controller ? TolvaMarkup.spokenList([root.heldBack, root.controller.spokenMessage]) : ""
                            action: function() { root.controller.next() }
                        }
                    }
                }
            }
        }
    }
}
