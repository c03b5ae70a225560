import QtQuick
import Tolva

// A page with an open dialog (`overlay: "dialog"`), bottom sheet ("sheet") or coach mark
// ("coach"); the three files DesignGallery{Dialog,Sheet,CoachMark}.qml pick one.
Rectangle {
    id: root
    property bool darkMode: false
    property string overlay: "dialog"
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.page

    Column {
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12
        TolvaCategoryCard { id: first; title: "Greetings"; description: "Hello and goodbye"; iconAsset: TolvaIcons.chatAssistant }
        TolvaCategoryCard { title: "Food"; description: "At the market" }
        TolvaButton { id: startButton; label: "Start"; variant: TolvaButtonVariant.Brand; action: () => {} }
    }
    TolvaProgressRing { id: ring; x: root.width - 72; y: root.height - 72; value: 4; total: 9 }

    TolvaDialog {
        id: dialog
        title: "Delete this card?"
        content: "The card and its progress will be removed from this device and from your account."
        cancelLabel: "Cancel"
        confirmLabel: "Delete"
        isDestructive: true
    }
    TolvaBottomSheet {
        id: sheet
        title: "Choose a level"
        child: Column {
            spacing: 8
            padding: 16
            Repeater {
                model: ["Beginner", "Intermediate", "Advanced"]
                TolvaButton { width: parent.width - 32; label: modelData; variant: TolvaButtonVariant.Outlined; action: () => {} }
            }
        }
    }

    Component.onCompleted: {
        TolvaTheme.darkMode = darkMode
        Qt.callLater(() => {
            if (overlay === "dialog")
                dialog.show()
            else if (overlay === "sheet")
                sheet.show()
            else
                CoachMark.show(root, [
                    { target: ring, message: "Your progress in this category: cards learnt out of all its cards.",
                      shape: CoachMarkEnums.Circle },
                    { target: startButton, message: "Start learning here." },
                    { target: first, message: "Open a category to see its cards." },
                ], "", "Next", "Done", "Skip")
        })
    }
}
