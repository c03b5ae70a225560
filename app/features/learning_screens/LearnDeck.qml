pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The deck of the learning bodies: the current card enters (grows from 96 % and fades in while
// the cards behind settle), turns over in 3D to its back, and leaves sideways after a verdict;
// up to three cards are stacked behind it. One face is in the tree at a time.
Item {
    id: root
    objectName: "learnDeck"
    // The learning body's model, when the deck shows one: its card, turned or not, the cards
    // left and the card's sound when it turns; its swipeRequested throws the card out, then its
    // finishAnswer() gives the answer to the session.
    property LearnBodyModel body: null
    // Identity of the card shown; a change brings a new card in.
    property var cardId: body ? body.cardId : undefined
    property bool flipped: body ? body.flipped : false
    property int remaining: body ? body.remaining : 0
    property Component front
    property Component back
    // Called after the first frame of each new card, when set.
    property var arriveAction: null
    // Called each time the card turns to its back (never when it turns back to its front).
    property var flippedAction: body ? () => body.playCard() : null

    // Raw animation values (0 to 1); the curves are applied below.
    property real flipProgress: 0
    property real swipeProgress: 0
    property real entranceProgress: 0
    property int swipeDirection: 1
    readonly property bool swiping: swipeAnimation.running

    readonly property real entrance: learnDeckBezier(0, 0, 0.58, 1, entranceProgress)
    readonly property real turn: learnDeckBezier(0.42, 0, 0.58, 1, flipProgress)
    readonly property real angle: turn * Math.PI
    readonly property bool showsBack: angle > Math.PI / 2
    readonly property int backCardCount: Math.max(0, Math.min(remaining - 1, 3))
    readonly property Item face: faceSlot.item
    readonly property real faceOpacity: faceHolder.opacity

    // Throws the card out towards `direction` (+1 right, −1 left); `done` is called when it has
    // left. While a swipe runs another one does nothing (returns false, `done` never called),
    // so a card is answered once.
    function swipeOut(direction, done) {
        if (swipeAnimation.running)
            return false
        swipeDirection = direction
        pendingSwipeDone = typeof done === "function" ? done : null
        swipeAnimation.from = 0
        swipeAnimation.restart()
        return true
    }

    property var pendingSwipeDone: null

    Connections {
        target: root.body
        function onSwipeRequested(direction) {
            if (!root.swipeOut(direction, () => root.body.finishAnswer()))
                root.body.finishAnswer()
        }
    }
    property var shownCardId
    property bool shownFlipped: false
    property bool ready: false

    // y of the cubic Bézier (0,0)–(x1,y1)–(x2,y2)–(1,1) at x = t.
    function learnDeckBezier(x1, y1, x2, y2, t) {
        if (t <= 0) return 0
        if (t >= 1) return 1
        const bx = s => 3 * (1 - s) * (1 - s) * s * x1 + 3 * (1 - s) * s * s * x2 + s * s * s
        const by = s => 3 * (1 - s) * (1 - s) * s * y1 + 3 * (1 - s) * s * s * y2 + s * s * s
        let lo = 0, hi = 1, s = t
        for (let i = 0; i < 40; ++i) {
            s = (lo + hi) / 2
            if (bx(s) < t) lo = s; else hi = s
        }
        return by(s)
    }

    function enter() {
        entranceAnimation.from = 0
        entranceAnimation.restart()
        if (arriveAction)
            Qt.callLater(() => { if (root.arriveAction) root.arriveAction() })
    }

    onCardIdChanged: {
        if (!ready || shownCardId === cardId)
            return
        shownCardId = cardId
        swipeAnimation.stop()
        pendingSwipeDone = null
        swipeProgress = 0
        flipAnimation.stop()
        shownFlipped = flipped
        flipProgress = flipped ? 1 : 0
        enter()
    }
    onFlippedChanged: {
        if (!ready || shownFlipped === flipped)
            return
        shownFlipped = flipped
        const target = flipped ? 1 : 0
        // A partly turned card finishes the rest of the way in the rest of the time.
        flipAnimation.duration = Math.max(1, Math.round(400 * Math.abs(target - flipProgress)))
        flipAnimation.to = target
        flipAnimation.restart()
        if (flipped && flippedAction)
            flippedAction()
    }
    Component.onCompleted: {
        shownCardId = cardId
        shownFlipped = flipped
        flipProgress = flipped ? 1 : 0
        ready = true
        enter()
    }

    NumberAnimation {
        id: flipAnimation
        target: root; property: "flipProgress"; duration: 400
        // The curve is applied to the value; the animation runs linearly.
        easing.type: Easing.Linear
    }
    NumberAnimation {
        id: swipeAnimation
        target: root; property: "swipeProgress"; to: 1; duration: 320
        onFinished: {
            const done = root.pendingSwipeDone
            root.pendingSwipeDone = null
            if (done) done()
        }
    }
    NumberAnimation { id: entranceAnimation; target: root; property: "entranceProgress"; to: 1; duration: 420 }

    clip: true

    Repeater {
        model: root.backCardCount
        delegate: Item {
            id: backCard
            required property int index
            // Deepest first in paint order.
            readonly property int depth: root.backCardCount - backCard.index
            objectName: "deckBackCard" + depth
            x: depth * 7 + 8
            y: Math.max(0, 14 - 5 * depth * root.entrance)
            width: root.width - 2 * x
            height: root.height - y - depth * 8
            opacity: root.entrance * 0.55 + 0.45
            TolvaShadowBox {
                anchors.fill: parent
                radius: 20
                shadowColor: TolvaTheme.current.cardShadow
                shadowOffsetY: 3
                shadowBlur: 10
                color: Qt.tint(TolvaTheme.current.surface,
                               Qt.alpha(TolvaTheme.current.decoration,
                                        Math.min(Math.max(backCard.depth * 0.22, 0), 0.5)))
            }
        }
    }

    Item {
        id: faceHolder
        anchors.fill: parent
        readonly property real faceScale: root.entrance * 0.04 + 0.96
        opacity: Math.min(Math.max((1 - root.swipeProgress) * (root.entrance * 0.6 + 0.4), 0), 1)
        transform: [
            Matrix4x4 {
                // Perspective turn about the vertical axis through the centre; the back face is
                // turned a further half-turn so that it reads the right way.
                matrix: {
                    const a = root.showsBack ? root.angle - Math.PI : root.angle
                    const cx = faceHolder.width / 2, cy = faceHolder.height / 2
                    const m = Qt.matrix4x4()
                    m.translate(Qt.vector3d(cx, cy, 0))
                    const p = Qt.matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0.0015, 1)
                    const r = Qt.matrix4x4(Math.cos(a), 0, Math.sin(a), 0, 0, 1, 0, 0,
                                           -Math.sin(a), 0, Math.cos(a), 0, 0, 0, 0, 1)
                    return m.times(p).times(r).times(Qt.matrix4x4(1, 0, 0, -cx, 0, 1, 0, -cy, 0, 0, 1, 0, 0, 0, 0, 1))
                }
            },
            Scale {
                origin.x: faceHolder.width / 2; origin.y: faceHolder.height / 2
                xScale: faceHolder.faceScale; yScale: faceHolder.faceScale
            },
            Rotation {
                origin.x: faceHolder.width / 2; origin.y: faceHolder.height / 2
                angle: root.swipeDirection * 0.18 * root.swipeProgress * 180 / Math.PI
            },
            Translate { x: root.swipeDirection * root.width * 1.2 * root.swipeProgress }
        ]
        TolvaSlot {
            id: faceSlot
            objectName: root.showsBack ? "deckBackFace" : "deckFrontFace"
            anchors.fill: parent
            fill: true
            sourceComponent: root.showsBack ? root.back : root.front
        }
    }
}
