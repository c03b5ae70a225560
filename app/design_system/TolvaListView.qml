import QtQuick

// A ListView whose header and footer can come from a file that binds its components (pragma
// ComponentBehavior: Bound): Qt 6.4's ListView does not make a bound component as its header or
// footer ("Component is not ready"), so this file, which does not bind its own, makes a slot
// there that makes `headerContent` or `footerContent` (a TolvaSlot makes bound components). The
// content takes the list's width and gives its height as implicitHeight.
ListView {
    id: view
    property Component headerContent: null
    property Component footerContent: null

    header: headerContent ? headerSlot : null
    footer: footerContent ? footerSlot : null

    Component {
        id: headerSlot
        TolvaSlot {
            readonly property TolvaListView list: ListView.view as TolvaListView
            width: list ? list.width : 0
            fill: true
            sourceComponent: list ? list.headerContent : null
        }
    }
    Component {
        id: footerSlot
        TolvaSlot {
            readonly property TolvaListView list: ListView.view as TolvaListView
            width: list ? list.width : 0
            fill: true
            sourceComponent: list ? list.footerContent : null
        }
    }
}
