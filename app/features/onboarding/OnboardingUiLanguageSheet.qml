import QtQuick
import QtQuick.Controls.Basic
import Tolva.Models
import Tolva

// The wizard's interface-language sheet: one pill per interface language the course offers,
// the current one first when the course does not offer it; the switch overlay covers it while
// a course or interface switch runs.
Item {
    id: root
    property var sheet: null
    property var wizard
    readonly property var theme: TolvaTheme.current
    implicitHeight: column.implicitHeight + 24
    width: parent ? parent.width : 390

    Column {
        id: column
        width: parent.width
        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, 48) + 8
            TolvaText {
                id: title
                objectName: "uiLanguageSheetTitle"
                anchors.left: parent.left
                anchors.leftMargin: 24
                anchors.right: close.left
                anchors.verticalCenter: parent.verticalCenter
                textStyle: root.theme.headlineSmall
                text: Messages.texts.chooseUiLanguageTitle
            }
            TolvaIconButton {
                id: close
                objectName: "uiLanguageSheetClose"
                width: 48
                height: 48
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                icon: "qrc:/assets/icons/close.svg"
                iconSize: 20
                label: Messages.texts.close
                onActivated: if (root.sheet) root.sheet.closeWith(null)
            }
        }
        Flow {
            x: 16
            width: parent.width - 32
            spacing: 8
            bottomPadding: 8
            Repeater {
                model: root.wizard ? root.wizard.uiLanguages : null
                delegate: AbstractButton {
                    id: pill
                    objectName: "uiLanguagePill_" + model.code
                    width: pillRow.implicitWidth + 28
                    height: 48
                    enabled: !root.wizard.switchRunning
                    onClicked: root.wizard.chooseUiLanguage(index)
                    Accessible.name: model.label
                    // A screen reader's press does not click an AbstractButton on its own.
                    Accessible.onPressAction: clicked()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    TolvaFocusRing { radius: 26 }
                    background: Rectangle {
                        radius: 24
                        color: model.current ? TolvaTheme.current.selectedFill
                                             : (pill.pressed ? root.theme.surfaceContainerHighest : root.theme.surface)
                        border.width: model.current ? 2 : 1
                        border.color: model.current ? TolvaTheme.darkTeal : root.theme.outlineVariant
                    }
                    contentItem: Item {
                        Row {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: 10
                            Image {
                                width: 24
                                height: 24
                                anchors.verticalCenter: parent.verticalCenter
                                source: model.flag
                                sourceSize: Qt.size(48, 48)
                                smooth: true
                            }
                            TolvaText {
                                anchors.verticalCenter: parent.verticalCenter
                                textStyle: root.theme.titleSmall
                                text: model.label
                            }
                        }
                    }
                }
            }
        }
    }
    LanguageSwitchOverlay {}
}
