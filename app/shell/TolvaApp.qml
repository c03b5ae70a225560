import QtQuick
import Tolva

// The mounted application: theme, text size and notices around the router's pages.
Item {
    id: root
    property alias model: app

    TolvaAppModel { id: app }
    RouterModel { id: router }

    Binding { target: TolvaTheme; property: "darkMode"; value: app.darkMode }
    Binding { target: TolvaTheme; property: "textScale"; value: app.textScale }

    Rectangle { anchors.fill: parent; color: TolvaTheme.current.page }

    NavigatorView {
        id: rootNav
        objectName: "rootNavigator"
        anchors.fill: parent
        pages: router.rootPages
        pageDelegate: Component { RootPage {} }
    }

    // Push messages received while the application is in front.
    ForegroundPushDialog { objectName: "foregroundPush"; anchors.fill: parent }

    // Activity (presses, touches, keys, drags) is seen by the model's application-wide event
    // filter, so no item here stands between the learner and the pages.

    SupportChatLayer {
        z: 100
        anchors.fill: parent
    }

    // Outside pages opened in the application (lookup links).
    InAppBrowserLayer { z: 110; anchors.fill: parent }

    // Help pages in their bottom sheet.
    HelpPageHost { anchors.fill: parent; z: 150 }
    // The sheets and notices of a sign-in.
    SignInSheetHost { anchors.fill: parent; z: 150 }

    // Short notices at the bottom.
    TolvaNotice { id: notice; objectName: "appNotice" }
    Connections {
        target: app
        function onNotice(text, durationMs) {
            notice.show(text, durationMs)
        }
    }

    Component.onCompleted: {
        app.watchWindow(root.Window.window)
        Qt.callLater(app.firstFrame)
    }
}
