import QtQuick

// A ListView whose header and footer may come from a file that binds its components (pragma
// ComponentBehavior: Bound): Qt 6.4's ListView does not make such a component as its header or
// footer ("Component is not ready"), and a header written in this file instead could not read
// its user's ids. So this file does not bind its own: its header and footer are slots that
// make `headerContent` and `footerContent` as TolvaSlot does; `headerItem` and `footerItem`
// are the slots, each slot's `item` the content. The slots read the list through the view that
// they are attached to, and name nothing of the file around them.
ListView {
    property Component headerContent
    property Component footerContent

    header: headerContent ? headerSlot : null
    footer: footerContent ? footerSlot : null

    Component {
        id: headerSlot
        TolvaSlot {
            id: slot
            sourceComponent: (slot.ListView.view as TolvaListView)?.headerContent ?? null
        }
    }
    Component {
        id: footerSlot
        TolvaSlot {
            id: slot
            sourceComponent: (slot.ListView.view as TolvaListView)?.footerContent ?? null
        }
    }
}
