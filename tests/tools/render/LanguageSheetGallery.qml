import QtQuick
import Tolva

// The language sheets as they sit at the bottom of the window: the learning course, the
// interface language and the account's courses side by side on a wide window, one after the
// other on a phone (`which`: "learning", "interface", "account", "any"; "all" lays them out
// side by side). `overlayFraction` >= 0 shows the switch overlay over the first sheet; -2 shows
// it without a known fraction.
Rectangle {
    id: root
    property bool darkMode: false
    property string which: width > 900 ? "all" : "learning"
    property real overlayFraction: -1
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    Component.onCompleted: TolvaTheme.darkMode = darkMode
    color: TolvaTheme.current.page

    // The page behind the sheets, dimmed as the sheet's modal layer dims it.
    Column {
        x: 24; y: 56
        spacing: 12
        TolvaText { text: "Quendrel"; textStyle: TolvaTheme.current.headlineMedium }
        Repeater {
            model: 4
            Rectangle { width: root.width - 48; height: 64; radius: 16; color: TolvaTheme.current.surface }
        }
    }
    Rectangle { anchors.fill: parent; color: "#8A000000" }

    Row {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16
        Repeater {
            model: root.which === "all" ? ["learning", "interface", "account"] : [root.which]
            delegate: Rectangle {
                id: frame
                required property string modelData
                required property int index
                width: root.which === "all" ? (root.width - 64) / 3 : Math.min(root.width, 640)
                height: Math.min(sheetBody.implicitHeight + 16, root.height * 0.85)
                color: TolvaTheme.current.sheetBackground
                radius: TolvaTheme.current.sheetRadius
                clip: true
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12; width: 36; height: 4; radius: 2
                    color: TolvaTheme.current.outline
                }
                LanguageSheet {
                    id: sheetBody
                    y: 16
                    width: parent.width
                    height: parent.height - 16
                    kind: frame.modelData === "interface" ? LanguageSheetModel.InterfaceLanguage
                        : frame.modelData === "account" ? LanguageSheetModel.AccountCourse
                        : frame.modelData === "any" ? LanguageSheetModel.AnyCourse
                        : LanguageSheetModel.LearningCourse
                    Component.onCompleted: {
                        if (frame.modelData === "account")
                            model.useOwnedCourses(["en-varco", "es", "cn"], ["fr", "", "jp"])
                        if (frame.index === 0 && root.overlayFraction !== -1)
                            overlayPreview.target = sheetBody
                    }
                }
            }
        }
    }
    QtObject {
        id: overlayPreview
        property var target: null
        onTargetChanged: {
            const overlay = target ? target.children[target.children.length - 1] : null
            if (overlay && overlay.model)
                overlay.model.showPreview(true, root.overlayFraction)
        }
    }
}
