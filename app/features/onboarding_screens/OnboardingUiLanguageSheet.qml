pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The wizard's interface-language sheet: one pill per interface language the course offers,
// the current one first when the course does not offer it; the switch overlay covers it while
// a course or interface switch runs.
Item {
    id: root
    property var sheet: null
    property OnboardingScreenModel wizard
    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitHeight: column.implicitHeight + 24
    width: parent ? parent.width : 390

    Column {
        id: column
        width: parent.width
        LanguageSheetHeader {
            title: Messages.texts.chooseUiLanguageTitle
            titleName: "uiLanguageSheetTitle"
            closeName: "uiLanguageSheetClose"
            onClosed: if (root.sheet) root.sheet.closeWith(null)
        }
        Flow {
            x: 16
            width: parent.width - 32
            spacing: 8
            bottomPadding: 8
            Repeater {
                model: root.wizard ? root.wizard.uiLanguages : null
                delegate: LanguagePill {
                    id: pill
                    required property var model
                    required property int index
                    objectName: "uiLanguagePill_" + pill.model.code
                    width: pill.contentItem.implicitWidth + 28
                    height: 48
                    radius: 24
                    enabled: !root.wizard.switchRunning
                    onClicked: root.wizard.chooseUiLanguage(pill.index)
                    label: pill.model.label
                    current: pill.model.current
                    contentItem: Item {
                        implicitWidth: childrenRect.width
                        Row {
                            anchors.centerIn: parent
                            spacing: 10
                            Image {
                                width: 24
                                height: 24
                                anchors.verticalCenter: parent.verticalCenter
                                source: pill.model.flag
                                sourceSize.width: 48
                                sourceSize.height: 48
                                smooth: true
                            }
                            TolvaText {
                                anchors.verticalCenter: parent.verticalCenter
                                textStyle: root.theme.titleSmall
                                text: pill.model.label
                            }
                        }
                    }
                }
            }
        }
    }
    LanguageSwitchOverlay {}
}
