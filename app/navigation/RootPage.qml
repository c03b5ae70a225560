pragma ComponentBehavior: Bound
import QtQuick
import Tolva

// A page of the root navigator: the tab shell, or a page above it.
Item {
    id: root
    property var page: ({})
    property string pageKey
    TolvaSlot {
        anchors.fill: parent
        fill: true
        sourceComponent: root.page.shell ? shellComponent : pageComponent
    }
    Component { id: shellComponent; NavShell {} }
    Component { id: pageComponent; RoutePage { page: root.page; pageKey: root.pageKey } }
}
