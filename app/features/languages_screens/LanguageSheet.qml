pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The body of a language sheet (shown in a TolvaBottomSheet): a title, an optional subtitle,
// one pill per course or interface language, and the switch overlay over it while a switch
// runs. `kind` is one of LanguageSheetModel's kinds.
Item {
    id: root
    property TolvaBottomSheet sheet: null
    property alias model: sheetModel
    property alias kind: sheetModel.kind
    // The account's own courses, for an AccountCourse sheet made from its file by the sign-in.
    property list<string> ownedCodes
    property list<string> ownedSources
    // What a screen reader calls the sheet that shows it.
    readonly property string title: sheetModel.title
    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitHeight: column.implicitHeight + 24

    LanguageSheetModel {
        id: sheetModel
        onChosen: function(code) { if (root.sheet) root.sheet.closeWith(code) }
    }
    onSheetChanged: if (sheet) sheet.dismissible = sheetModel.closable
    Component.onCompleted: if (kind === LanguageSheetModel.AccountCourse) sheetModel.useOwnedCourses(ownedCodes, ownedSources)

    Column {
        id: column
        width: parent.width
        spacing: 0

        LanguageSheetHeader {
            title: sheetModel.title
            titleName: "languageSheetTitle"
            closeName: "languageSheetClose"
            closable: sheetModel.closable
            onClosed: if (root.sheet) root.sheet.closeWith(null)
        }
        TolvaText {
            objectName: "languageSheetSubtitle"
            visible: text !== ""
            width: parent.width
            leftPadding: 24
            rightPadding: 24
            bottomPadding: 12
            textStyle: root.theme.bodyMedium
            color: root.theme.onSurfaceVariant
            text: sheetModel.subtitle
        }
        TolvaFormError {
            objectName: "languageSheetError"
            width: parent.width
            leftPadding: 24
            rightPadding: 24
            bottomPadding: 12
            text: sheetModel.errorText
        }
        ListView {
            id: list
            objectName: "languageSheetPills"
            width: parent.width
            height: Math.min(contentHeight, 560)
            interactive: contentHeight > height
            clip: true
            spacing: 8
            leftMargin: 16
            rightMargin: 16
            bottomMargin: 8
            model: sheetModel.pills
            delegate: LanguagePill {
                id: pill
                required property int index
                required property string code
                required property string flag
                // The pill's own texts and state take the rows' roles of the same names.
                required label
                required detail
                required current
                objectName: "languagePill_" + code
                width: list.width - 32
                height: Math.max(56, pill.implicitContentHeight + 20)
                enabled: !sheetModel.busy
                onClicked: { TolvaHaptics.select(); sheetModel.choose(index) }
                contentItem: LanguagePillContent {
                    flag: pill.flag
                    label: pill.label
                    detail: pill.detail
                    current: pill.current
                }
            }
        }
    }

    LanguageSwitchOverlay {
        id: overlay
        objectName: "languageSheetOverlay"
    }
}
