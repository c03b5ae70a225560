import QtQuick
import Tolva.Core

// Place one in a screen that always shows the light theme (onboarding): while it lives, the
// current theme is the light one whatever the dark-mode setting.
QtObject {
    Component.onCompleted: TolvaTheme.enterLightScope()
    Component.onDestruction: TolvaTheme.leaveLightScope()
}
