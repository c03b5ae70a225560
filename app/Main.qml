import QtQuick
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
        active: Boot.stage === Boot.Splash
        sourceComponent: BootSplash {}
    }
    // Loaded by address when shown: naming their types here would compile the application's
    // screens, and the modules they import, before the window's first frame.
    Loader {
        objectName: "bootStageLoader"
        anchors.fill: parent
        source: Boot.stage === Boot.App ? "qrc:/Tolva/shell/TolvaApp.qml" : Boot.stage === Boot.Error ? "qrc:/Tolva/shell/BootError.qml" : ""
    }

    // Opens where it was last closed, within the screen's available area.
    WindowPlacement { window: window }
    // Escape and the mouse's back button do what the back arrow in front does.
    DesktopBackKeys { window: window }
}
