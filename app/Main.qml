import QtQuick
import QtQuick.Window
import Tolva

// The application window: the splash while the boot runs, then the application or the error
// screen.
Window {
    id: window
    width: 390
    height: 844
    visible: true
    title: "Quendrel"
    color: TolvaTheme.current.page

    Loader {
        anchors.fill: parent
        sourceComponent: {
            switch (Boot.stage) {
            case Boot.Splash: return splash
            case Boot.Error: return failure
            case Boot.App: return app
            default: return null
            }
        }
    }

    // Opens where it was last closed, within the screen's available area.
    WindowPlacement { window: window }
    // Escape and the mouse's back button do what the back arrow in front does.
    DesktopBackKeys { window: window }

    Component { id: splash; BootSplash {} }
    Component { id: failure; BootError {} }
    Component { id: app; TolvaApp {} }
}
