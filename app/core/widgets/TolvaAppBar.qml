import QtQuick
import Tolva
import Tolva.Models

// The bar at the top of a screen: centred title, an optional back button and trailing actions
// (the `actions` items are laid out from the end).
Rectangle {
    id: root
    property string title
    property bool showBack: false
    default property alias actions: actionRow.data
    signal back()

    readonly property var theme: TolvaTheme.current
    width: parent ? parent.width : 390
    height: theme.appBarHeight
    color: theme.appBarBackground

    Item {
        id: backButton
        objectName: "appBarBack"
        visible: root.showBack
        width: 48
        height: 48
        // Escape and the mouse's back button act through it (DesktopBackKeys).
        readonly property bool backControl: true
        function activate() { root.back() }
        TolvaIcon {
            anchors.centerIn: parent
            asset: "qrc:/assets/icons/arrow_back.svg"
            size: 24
            color: root.theme.appBarForeground
        }
        TapHandler {
            onTapped: {
                TolvaHaptics.select()
                root.back()
            }
        }
    }
    TolvaText {
        anchors.centerIn: parent
        width: parent.width - 2 * Math.max(56, actionRow.width + 8)
        horizontalAlignment: Text.AlignHCenter
        textStyle: root.theme.appBarTitle
        color: root.theme.appBarForeground
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        text: root.title
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 4
        height: parent.height
    }
}
