import QtQuick
import QtTest
import Tolva

Item {
    id: scene
    width: 390
    height: 844

    Rectangle {
        id: highTarget; x: 40; y: 100; width: 84; height: 24; color: "red"
        property int taps: 0
        TapHandler { onTapped: highTarget.taps++ }
    }
    Rectangle {
        id: lowTarget; x: 40; y: 700; width: 100; height: 40; color: "blue"
        property int taps: 0
        TapHandler { onTapped: lowTarget.taps++ }
    }

    Item {
        id: pageButton; x: 200; y: 400; width: 40; height: 40
        activeFocusOnTab: true
    }

    Item {
        id: otherItem; x: 200; y: 500; width: 40; height: 40
        activeFocusOnTab: true
    }

    QtObject {
        id: router
        property bool onHost: true
        signal changed()
    }

    TestCase {
        name: "CoachMark"
        when: windowShown

        property var controller: null

        function cleanup() {
            if (controller && !controller.finished)
                controller.dismiss()
            controller = null
            router.onHost = true
        }

        function windowRoot() {
            let p = scene
            while (p.parent)
                p = p.parent
            return p
        }
        function overlay() {
            const kids = windowRoot().children
            for (let i = 0; i < kids.length; ++i) {
                if (kids[i].objectName === "coachMarkOverlay")
                    return kids[i]
            }
            return null
        }
        function find(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = find(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function show(steps) {
            controller = CoachMark.show(scene, steps, "", "Next", "Done", "Skip", router, () => router.onHost)
            verify(controller)
            tryVerify(() => overlay() !== null && overlay().visible)
            return overlay()
        }

        function test_one_step_has_no_dots_nor_skip() {
            const view = show([{ target: highTarget, message: "Only one" }])
            verify(!find(view, "coachMarkDots").visible)
            verify(!find(view, "coachMarkSkip").visible)
            const main = find(view, "coachMarkNext")
            compare(main.label, "Done")
            const ended = spy.createObject(view, { target: controller, signalName: "ended" })
            mouseClick(main)
            compare(ended.count, 1)
            compare(controller.result, CoachMarkEnums.Completed)
            tryVerify(() => overlay() === null)
        }

        function test_three_steps_veil_advances_and_skip_ends() {
            const view = show([
                { target: highTarget, message: "one" },
                { target: lowTarget, message: "two" },
                { target: null, message: "three" },
            ])
            const dots = find(view, "coachMarkDots")
            verify(dots.visible)
            // Three dots, the first one long.
            compare(dots.children.length - 1, 3)
            compare(dots.children[0].width, 18 + 4)
            compare(dots.children[1].width, 6 + 4)
            compare(find(view, "coachMarkMessage").text, "one")
            // A tap on the veil, or in the hole, advances like the main button; the one in the
            // hole also reaches the control shown (the first tap on it is not lost), the veil's
            // taps reach nothing.
            highTarget.taps = 0
            lowTarget.taps = 0
            mouseClick(view, 80, 112)
            compare(controller.index, 1)
            compare(highTarget.taps, 1)
            compare(find(view, "coachMarkMessage").text, "two")
            mouseClick(find(view, "coachMarkSkip"))
            compare(controller.result, CoachMarkEnums.Skipped)
            tryVerify(() => overlay() === null)
        }

        function test_a_tap_on_the_veil_reaches_nothing() {
            lowTarget.taps = 0
            const view = show([{ target: highTarget, message: "Only one" }])
            mouseClick(view, 60, 720)
            compare(controller.result, CoachMarkEnums.Completed)
            compare(lowTarget.taps, 0)
        }

        function test_placement_and_hole() {
            const view = show([
                { target: lowTarget, message: "auto", padding: 8 },
                { target: lowTarget, message: "below", placement: CoachMarkEnums.Below, padding: 8 },
                { target: highTarget, message: "circle", shape: CoachMarkEnums.Circle, padding: 8 },
                { target: null, message: "nothing" },
            ])
            const bubble = find(view, "coachMarkBubble")
            // Low target, auto: more room above, the bubble ends 16 over the enlarged target.
            tryCompare(view.geometry, "bubble", "above")
            compare(bubble.y + bubble.height, 700 - 8 - 16)
            compare(bubble.x, 16)
            compare(bubble.width, 390 - 32)
            controller.next()
            tryCompare(view.geometry, "bubble", "below")
            compare(bubble.y, 740 + 8 + 16)
            controller.next()
            // 84 × 24 enlarged by 8 is 100 × 40: a circle of diameter 100 around its centre.
            tryCompare(view.geometry, "circle", true)
            compare(view.geometry.hole.width, 100)
            compare(view.geometry.hole.height, 100)
            compare(view.geometry.hole.x, 40 - 8)
            compare(view.geometry.hole.y, 112 - 50)
            controller.next()
            tryCompare(view.geometry, "hasTarget", false)
            compare(view.geometry.bubble, "centered")
            compare(bubble.y, (844 - bubble.height) / 2)
        }

        function test_hidden_on_another_page() {
            const view = show([{ target: highTarget, message: "one" }, { target: lowTarget, message: "two" }])
            controller.next()
            router.onHost = false
            router.changed()
            verify(!view.visible)
            verify(!controller.finished)
            router.onHost = true
            router.changed()
            verify(view.visible)
            compare(controller.index, 1)
            compare(find(view, "coachMarkMessage").text, "two")
        }

        // The veil stops only the pointer: the keyboard goes to the bubble (its main button),
        // Tab goes between its two buttons and never to the page, Escape skips, and the focus
        // comes back to where it was.
        function test_keyboard_stays_in_the_bubble() {
            pageButton.forceActiveFocus()
            const view = show([{ target: highTarget, message: "one" }, { target: lowTarget, message: "two" }])
            const main = find(view, "coachMarkNext")
            const skip = find(view, "coachMarkSkip")
            tryVerify(() => main.activeFocus, 5000, "the main button has the focus")
            keyClick(Qt.Key_Tab)
            verify(skip.activeFocus, "Tab goes to the other button")
            keyClick(Qt.Key_Tab)
            verify(main.activeFocus, "and back, not to the page")
            keyClick(Qt.Key_Return)
            compare(controller.index, 1)
            keyClick(Qt.Key_Escape)
            verify(controller.finished)
            tryVerify(() => pageButton.activeFocus, 5000, "the focus is back on the page")
        }

        // A page that moves the keyboard as it changes (a turned card's answer takes it) while
        // the mark is shown: the bubble keeps it, so that a screen reader says the mark, and the
        // page's item has it once the mark ends.
        function test_the_bubble_takes_the_keyboard_back_from_the_page() {
            pageButton.forceActiveFocus()
            const view = show([{ target: highTarget, message: "one" }])
            const main = find(view, "coachMarkNext")
            tryVerify(() => main.activeFocus, 5000, "the main button has the focus")
            otherItem.forceActiveFocus()
            tryVerify(() => main.activeFocus, 5000, "the bubble takes the keyboard back")
            keyClick(Qt.Key_Return)
            verify(controller.finished)
            tryVerify(() => otherItem.activeFocus, 5000, "the page's item has the keyboard after the mark")
        }

        Component {
            id: spy
            SignalSpy {}
        }
    }
}
