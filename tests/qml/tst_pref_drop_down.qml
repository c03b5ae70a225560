import QtQuick
import QtTest
import Tolva

// The preferences' drop-down: a learner (and a journey) opens it and picks an entry by its name.
Item {
    id: scene
    width: 390
    height: 600

    Component {
        id: dropDownComponent
        PrefDropDown {
            objectName: "sizes"
            width: 200
            texts: ["5", "10", "20"]
            currentIndex: 0
        }
    }

    SignalSpy { id: chosenSpy; signalName: "chosen" }

    TestCase {
        name: "PrefDropDown"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name && item.visible)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_entriesAreNamedAndChosenByTap_data() {
            return [{tag: "first", index: 0, text: "5"}, {tag: "middle", index: 1, text: "10"}, {tag: "last", index: 2, text: "20"}]
        }
        function test_entriesAreNamedAndChosenByTap(data) {
            const dropDown = createTemporaryObject(dropDownComponent, scene)
            chosenSpy.clear()
            chosenSpy.target = dropDown
            mouseClick(dropDown)
            tryCompare(dropDown.popup, "opened", true)
            // The popup's entries live in the window's overlay, not under the drop-down.
            let entry = null
            tryVerify(function() { entry = findNamed(scene.Window.contentItem, "sizes_" + data.index); return entry !== null })
            compare(String(entry.modelData), data.text)
            mouseClick(entry)
            compare(chosenSpy.count, 1)
            compare(chosenSpy.signalArguments[0][0], data.index)
            tryCompare(dropDown.popup, "visible", false)
        }
    }
}
