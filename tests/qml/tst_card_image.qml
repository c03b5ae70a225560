import QtQuick
import QtTest
import Tolva

TestCase {
    name: "TolvaCardImage"
    when: windowShown
    width: 390
    height: 844

    Column {
        width: 390
        TolvaCardImage {
            id: shipped
            width: parent.width
            card: ({ id: 12, image: "house.png" })
        }
        TolvaCardImage {
            id: dialogue
            width: parent.width
            maxHeight: 200
            card: ({ id: 12, image: "house.png" })
        }
        TolvaCardImage {
            id: none
            width: parent.width
            card: ({ id: 12, image: null })
        }
        TolvaCardImage {
            id: missing
            width: parent.width
            card: ({ id: 12, image: "not-shipped.png" })
        }
        TolvaCardImage {
            id: outside
            width: parent.width
            card: ({ id: 12, image: "../../../../content/tolva_content_fr_en.json" })
        }
    }

    function test_shipped_picture_fits_under_the_limit() {
        tryVerify(() => shipped.shown)
        // 480 x 320 at the width of 390 is 260 high, under the limit of the window (844 x 0.32).
        compare(shipped.heightLimit, 844 * 0.32)
        fuzzyCompare(shipped.height, 260 + 16, 0.5)
    }

    function test_given_max_height_is_the_height() {
        tryVerify(() => dialogue.shown)
        compare(dialogue.height, 216)
    }

    function test_nothing_takes_no_space() {
        // The pictures asked for with them have come.
        tryVerify(() => shipped.shown && dialogue.shown)
        compare(none.height, 0)
        compare(none.implicitWidth, 0)
        tryCompare(missing, "height", 0)
        compare(outside.height, 0)
        verify(!outside.shown)
    }
}
