import QtQuick
import Tolva

// The onboarding wizard on one page with sample answers. Render with --container and
// --set page=N (0 to 8), --set step=N on page 8 (0 form, 1 login, 2 notifications, 3 success),
// --set error=text for the form's error line, --set sheet=newsletter or sheet=ui for a sheet
// over the page.
Item {
    id: root
    property bool darkMode: false
    property string page: "0"
    property string step: "0"
    property string error: ""
    property string sheet: ""
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    Component.onCompleted: TolvaTheme.darkMode = darkMode

    OnboardingScreen {
        id: screen
        anchors.fill: parent
    }
    Timer {
        interval: 1
        running: true
        onTriggered: {
            screen.model.showPreview(parseInt(root.page), parseInt(root.step), root.error)
            screen.model.refreshUiLanguages()
            if (root.sheet === "newsletter")
                TolvaModal.showSheet(screen, newsletterSheet)
            else if (root.sheet === "ui")
                TolvaModal.showSheet(screen, uiSheet)
        }
    }
    Component { id: newsletterSheet; OnboardingNewsletterSheet {} }
    Component { id: uiSheet; OnboardingUiLanguageSheet { wizard: screen.model } }
}
