import QtQuick
import QtQuick.Controls.Basic
import Tolva.Learning

// The body of a language sheet (shown in a TolvaBottomSheet): a title, an optional subtitle,
// one pill per course or interface language, and the switch overlay over it while a switch
// runs. `kind` is one of LanguageSheetModel's kinds.
Item {
    id: root
    property var sheet: null
    property alias model: sheetModel
    property alias kind: sheetModel.kind
    // What a screen reader calls the sheet that shows it.
    readonly property string title: sheetModel.title
    readonly property var theme: TolvaTheme.current
    implicitHeight: column.implicitHeight + 24

    LanguageSheetModel {
        id: sheetModel
        onChosen: function(code) { if (root.sheet) root.sheet.closeWith(code) }
    }
    onSheetChanged: if (sheet) sheet.dismissible = sheetModel.closable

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
        TolvaText {
            objectName: "languageSheetError"
            visible: text !== ""
            width: parent.width
            leftPadding: 24
            rightPadding: 24
            bottomPadding: 12
            textStyle: root.theme.bodyMedium
            color: root.theme.error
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
                objectName: "languagePill_" + model.code
                width: list.width - 32
                height: Math.max(56, content.implicitHeight + 20)
                enabled: !sheetModel.busy
                onClicked: { TolvaHaptics.select(); sheetModel.choose(index) }
                label: model.label
                detail: model.detail || ""
                current: model.current
                contentItem: Item {
                    id: content
                    implicitHeight: Math.max(28, texts.implicitHeight)
                    Image {
                        id: flag
                        width: 28
                        height: 28
                        anchors.left: parent.left
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        source: model.flag
                        sourceSize: Qt.size(56, 56)
                        smooth: true
                        mipmap: true
                    }
                    Column {
                        id: texts
                        anchors.left: flag.right
                        anchors.leftMargin: 14
                        anchors.right: check.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        TolvaText {
                            width: parent.width
                            textStyle: root.theme.titleMedium
                            text: model.label
                        }
                        TolvaText {
                            visible: text !== ""
                            width: parent.width
                            textStyle: root.theme.bodySmall
                            color: root.theme.onSurfaceVariant
                            text: model.detail
                        }
                    }
                    TolvaIcon {
                        id: check
                        visible: model.current
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        asset: "qrc:/assets/icons/check.svg"
                        size: 22
                        color: root.theme.accentText
                    }
                }
            }
        }
    }

    LanguageSwitchOverlay {
        id: overlay
        objectName: "languageSheetOverlay"
    }
}
