import QtQuick
import QtTest
import Tolva

Item {
    id: scene
    width: 390
    height: 844

    Component {
        id: viewComponent
        TolvaAsyncView {
            width: 390
            height: 400
            dataComponent: Component { Text { objectName: "dataText"; text: "ready" } }
        }
    }
    Component {
        id: frame
        Rectangle {
            objectName: "frame"
            property Component content
            TolvaSlot { sourceComponent: parent.content }
        }
    }

    // A route page's shape: what the view reads of the page that holds it.
    Component {
        id: pageComponent
        Item {
            readonly property bool routePage: true
            property var page: ({screen: "FooScreen"})
            property alias view: inner
            Item {
                TolvaAsyncView { id: inner; dataComponent: Component { Item {} } }
            }
        }
    }

    TestCase {
        name: "TolvaAsyncView"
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
        function findType(item, predicate) {
            if (predicate(item))
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findType(item.children[i], predicate)
                if (found)
                    return found
            }
            return null
        }

        function test_theScreenIsItsPagesUnlessGiven() {
            const page = createTemporaryObject(pageComponent, scene)
            compare(page.view.shownScreen(), "FooScreen")
            page.view.screen = "learn"
            compare(page.view.shownScreen(), "learn")
            const alone = createTemporaryObject(viewComponent, scene)
            compare(alone.shownScreen(), "")
        }

        function test_states() {
            const view = createTemporaryObject(viewComponent, scene)
            compare(view.shown, TolvaAsyncViewState.Spinner)
            verify(findType(view, function(i) { return i.hasOwnProperty("strokeWidth") }) !== null)
            let retried = 0
            view.retry.connect(function() { ++retried })
            view.shown = TolvaAsyncViewState.Error
            const error = findType(view, function(i) { return i.hasOwnProperty("actionLabel") })
            verify(error !== null)
            compare(error.message, Messages.texts.flashcardsSaveErrorMSG)
            error.action()
            compare(retried, 1)
            view.shown = TolvaAsyncViewState.Data
            compare(findNamed(view, "dataText").text, "ready")
        }

        // A view whose data is there at creation logs "<screen> shown" through a category that
        // already has its name.
        function test_dataAtCreationLogsWithoutWarning() {
            // Qt 6.4 writes "A QmlLoggingCatgory was provided without a valid name".
            failOnWarning(/LoggingCat/)
            const view = createTemporaryObject(viewComponent, scene, {shown: TolvaAsyncViewState.Data, screen: "TestScreen"})
            compare(findNamed(view, "dataText").text, "ready")
        }

        function test_wrapperFramesSpinnerAndErrorOnly() {
            const view = createTemporaryObject(viewComponent, scene, {wrapper: frame})
            verify(findNamed(view, "frame") !== null)
            view.shown = TolvaAsyncViewState.Data
            compare(findNamed(view, "frame"), null)
            verify(findNamed(view, "dataText") !== null)
        }
    }
}
