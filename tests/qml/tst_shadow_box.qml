import QtQuick
import QtTest
import Tolva

// The kit's shadowed box: the blur is drawn once per look, a box that changes size reuses it,
// and the shadow is there around the box.
Rectangle {
    id: scene
    width: 390
    height: 400
    color: "white"

    TolvaShadowBox {
        id: box
        x: 60
        y: 60
        width: 200
        height: 100
        radius: 12
        color: "white"
        shadowColor: "#60000000"
        shadowBlur: 10
        shadowOffsetY: 3
    }

    TolvaShadowBox {
        id: small
        x: 20
        y: 300
        width: 4
        height: 4
        color: "#336699"
        shadowColor: "#60000000"
        shadowBlur: 10
    }

    TestCase {
        name: "ShadowBox"
        when: windowShown

        function painterOf(item) {
            for (let i = 0; i < item.children.length; ++i) {
                if (item.children[i].patchesDrawn !== undefined)
                    return item.children[i]
            }
            return null
        }

        function test_a_resized_box_reuses_its_blur_and_casts_a_shadow() {
            const painter = painterOf(box)
            verify(painter)
            waitForRendering(scene)
            const drawn = painter.patchesDrawn()
            // A layout that settles over several frames: the patch is stretched, never blurred again.
            for (let step = 0; step < 6; ++step) {
                box.width = 200 + step * 17
                box.height = 100 + step * 5
                waitForRendering(scene)
            }
            compare(painter.patchesDrawn(), drawn)

            const image = grabImage(scene)
            const middle = box.x + box.width / 2
            // Just under the box: shaded; inside the box: its own white; far from it: the page.
            verify(image.red(middle, box.y + box.height + 4) < 245, "shadow under the box")
            compare(image.red(middle, box.y + box.height / 2), 255)
            compare(image.red(middle, box.y + box.height + 40), 255)

            // Another look is drawn once.
            box.color = "#eeeeee"
            waitForRendering(scene)
            compare(painter.patchesDrawn(), drawn + 1)
        }

        // A box shown narrower than its patch (one segment) that grows wide needs the nine
        // segments of a stretched patch while it is on screen: it is drawn as a box shown at
        // that size at once.
        function test_a_shown_box_that_grows_past_its_patch_is_drawn_in_place() {
            box.width = 220
            box.height = 120
            waitForRendering(scene)
            const atOnce = grabImage(scene)
            box.width = 10
            box.height = 10
            waitForRendering(scene)
            box.width = 220
            box.height = 120
            waitForRendering(scene)
            const grown = grabImage(scene)
            let differ = 0
            for (let y = 0; y < scene.height; y += 4) {
                for (let x = 0; x < scene.width; x += 4)
                    differ += grown.red(x, y) !== atOnce.red(x, y) ? 1 : 0
            }
            compare(differ, 0)
        }

        // A box smaller than its patch is drawn by one segment, a larger one by nine: a box that
        // crosses that size on screen (a text that got larger) is drawn whole each time.
        function test_a_box_that_crosses_the_size_of_its_patch_while_shown() {
            waitForRendering(scene)
            small.width = 300
            small.height = 60
            waitForRendering(scene)
            let image = grabImage(scene)
            compare(image.red(small.x + 150, small.y + 30), 0x33)
            verify(image.red(small.x + 150, small.y + 60 + 4) < 250, "shadow under the grown box")
            small.width = 4
            small.height = 4
            waitForRendering(scene)
            image = grabImage(scene)
            compare(image.red(small.x + 2, small.y + 2), 0x33)
            compare(image.red(small.x + 150, small.y + 30), 255)
        }
    }
}
