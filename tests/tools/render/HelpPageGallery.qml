import QtQuick
import Tolva

// The home's help page in its sheet, opened through the application's help-page opener
// (render with --container).
Rectangle {
    width: 390
    height: 844
    property bool darkMode: false
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.page
    HelpPageHost {
        id: host
        anchors.fill: parent
    }
    // Once the window exists: the sheet opens over it.
    Timer { running: true; interval: 50; onTriggered: host.model.openPage("140200") }
}
