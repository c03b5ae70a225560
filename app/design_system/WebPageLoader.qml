import QtQuick
import Tolva.Core

// Loads a web page's screen by address while its model is shown, so that the web engine the
// screen imports is started with the first page, not at start-up. The screen gets the model as
// the property `modelProperty`, and the focus once loaded.
Loader {
    id: loader
    // The page's model, of a layer above this one: any object with `shown` and `changed()`.
    property var pageModel: null
    property url screen
    property string modelProperty
    anchors.fill: parent
    onLoaded: (item as Item).forceActiveFocus()
    function follow() {
        if (!pageModel.shown)
            source = ""
        else if (status === Loader.Null) {
            WebEngineGate.prepare()
            let properties = {}
            properties[modelProperty] = pageModel
            setSource(screen, properties)
        }
    }
    Connections {
        target: loader.pageModel
        function onChanged() { loader.follow() }
    }
    Component.onCompleted: follow()
}
