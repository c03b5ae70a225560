import QtQuick
import Tolva.Core

// The staggered entrance of one item of a list, placed inside the item (a list delegate, or
// given by TolvaMotionList): after index × 70 ms the item fades in and rises 16 pixels into
// place during 350 ms, ease-out. It runs once, when the item is built.
Item {
    id: root
    property Item target: parent
    property int index: 0
    readonly property int delay: index * TolvaTheme.staggerInterval
    readonly property alias running: animation.running
    property Translate shift: Translate { y: TolvaTheme.staggerOffset }

    visible: false
    width: 0
    height: 0

    Component.onCompleted: {
        if (!target)
            return
        target.opacity = 0
        // A list property takes a whole array from a script; qmllint 6.4 takes it as read-only.
        target.transform = [shift] // qmllint disable property
        animation.start()
    }

    SequentialAnimation {
        id: animation
        PauseAnimation { duration: root.delay }
        ParallelAnimation {
            NumberAnimation {
                target: root.target
                property: "opacity"
                from: 0
                to: 1
                duration: TolvaTheme.staggerDuration
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
            NumberAnimation {
                target: root.shift
                property: "y"
                from: TolvaTheme.staggerOffset
                to: 0
                duration: TolvaTheme.staggerDuration
                easing.type: Easing.Bezier
                easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
    }
}
