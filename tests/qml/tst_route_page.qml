import QtQuick
import QtTest
import Tolva

// A page whose screen's model could not read what it needs shows the screen's error state in
// its place, with a way back and a retry that makes the screen again.
Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: pageComponent
        RoutePage { width: 390; height: 844 }
    }

    TestCase {
        name: "RoutePage"
        when: windowShown

        function findNamed(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNamed(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function test_errorState_data() {
            return [
                {tag: "a model that fails as the screen is made", file: "UnreadableScreen.qml", fails: true},
                {tag: "a model of a part loaded later", file: "LaterUnreadableScreen.qml", fails: true},
                {tag: "models that read what they need", file: "ReadableScreen.qml", fails: false},
            ]
        }
        function test_errorState(data) {
            const page = createTemporaryObject(pageComponent, scene, {
                page: {key: "1", name: "/probe", location: "/probe", screen: "Probe",
                       component: Qt.resolvedUrl("route_page/" + data.file), args: {}}
            })
            const loader = findNamed(page, "routeScreen")
            tryVerify(function() { return loader.item !== null })
            const error = findNamed(page, "routeScreenError")
            if (!data.fails) {
                wait(200)
                compare(error.active, false)
                verify(loader.visible)
                return
            }
            tryCompare(error, "active", true)
            compare(loader.visible, false, "the error state stands in the screen's place")
            verify(findNamed(error.item, "appBarBack").visible, "a way back")
            const retry = findNamed(error.item, "retryButton")
            verify(retry.visible)

            // The retry makes the screen again, with new models; these fail again here.
            const first = loader.item
            retry.trigger()
            tryVerify(function() { return loader.item !== null && loader.item !== first })
            tryCompare(error, "active", true)
        }
    }
}
