import QtQuick
import Tolva.Core

// The bar at the top of a screen: centred title, an optional back button and trailing actions
// (the `actions` items are laid out from the end).
Rectangle {
    id: root
    property string title
    property bool showBack: false
    default property alias actions: actionRow.data
    signal back()
    function goBack() {
        TolvaHaptics.select()
        root.back()
    }

    readonly property TolvaThemeData theme: TolvaTheme.current
    width: parent ? parent.width : 390
    height: theme.appBarHeight
    color: theme.appBarBackground

    TolvaTappable {
        id: backButton
        objectName: "appBarBack"
        visible: root.showBack
        width: 48
        height: 48
        Accessible.name: Messages.texts.navigateBack
        onActivated: root.goBack()
        ringRadius: width / 2
        ringGap: -2
        // Escape and the mouse's back button act through it (DesktopBackKeys).
        readonly property bool backControl: true
        function activate() { root.goBack() }
        TolvaIcon {
            anchors.centerIn: parent
            asset: "qrc:/assets/icons/arrow_back.svg"
            size: 24
            color: root.theme.appBarForeground
        }
    }
    TolvaText {
        objectName: "appBarTitle"
        anchors.centerIn: parent
        width: parent.width - 2 * Math.max(56, actionRow.width + 8)
        horizontalAlignment: Text.AlignHCenter
        textStyle: root.theme.appBarTitle
        color: root.theme.appBarForeground
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        // One line: a card text's line breaks become blanks.
        text: root.title.replace(/\s*[\r\n\u2028\u2029]+\s*/g, " ")
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 4
        height: parent.height
    }
}
