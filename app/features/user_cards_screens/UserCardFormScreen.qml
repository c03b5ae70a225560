pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The card form: a new card ("/explore/card/new?word=..&autotranslate=1") or the texts of a
// card ("/card/<id>/edit").
Item {
    id: root
    objectName: "userCardFormScreen"
    property var page: ({})
    property string pageKey
    property alias model: form

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property var args: page && page.args ? page.args : ({})
    readonly property bool wide: width >= 700
    // The keyboard starts in the card's word once the form shows (not on the page, where the
    // first Tab went back to the bar's back button).
    readonly property Item mainAction: form.loading || form.notFound ? null : wordField.input

    UserCardFormModel {
        id: form
        cardId: root.args.cardId !== undefined ? root.args.cardId : -1
        initialWord: root.args.word || ""
        autoTranslate: root.args.autoTranslate === true
        onSnackRequested: function(text) { snack.show(text, 4000) }
        onDiscardSoundConfirmRequested: function(title, message, yes, no, question) {
            soundDialog.title = title
            soundDialog.content = message
            soundDialog.confirmLabel = yes
            soundDialog.cancelLabel = no
            soundDialog.show().then(answer => form.answerDiscardSound(answer === null ? undefined : answer, question))
        }
    }
    Component.onCompleted: form.start()
    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    TolvaAppBar { id: bar; title: form.title; showBack: true; onBack: navigation.back() }

    TolvaSpinner {
        objectName: "userCardFormLoading"
        visible: form.loading
        anchors.centerIn: parent
    }

    Column {
        objectName: "userCardFormNotFound"
        visible: form.notFound
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16
        TolvaIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            asset: TolvaIcons.errorOutline
            size: 48
            color: root.theme.error
        }
        TolvaText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: root.theme.titleMedium
            text: Messages.texts.cardNotFound
        }
        TolvaButton {
            anchors.horizontalCenter: parent.horizontalCenter
            label: Messages.texts.close
            action: function() { navigation.back() }
        }
    }

    Flickable {
        id: flick
        visible: !form.loading && !form.notFound
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            x: Math.max(20, (parent.width - 640) / 2)
            y: 20
            width: Math.min(parent.width - 40, 640)
            spacing: 18

            Column {
                visible: form.languagePickerShown
                width: parent.width
                spacing: 8
                TolvaText {
                    textStyle: root.theme.labelMedium
                    color: root.theme.onSurface
                    text: Messages.texts.recapTargetLanguage
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: form.languages
                        delegate: TolvaTappable {
                            id: chip
                            required property var modelData
                            readonly property bool current: chip.modelData.code === form.learnedLanguage
                            objectName: "userCardLanguage_" + chip.modelData.code
                            actionable: !form.saving && !form.switching
                            onActivated: form.selectLearningLanguage(chip.modelData.code)
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: chip.modelData.title
                            Accessible.checked: chip.current
                            ringRadius: 22
                            height: 40
                            width: chipRow.width + 24
                            opacity: form.saving || form.switching ? 0.5 : 1
                            Rectangle {
                                anchors.fill: parent
                                radius: 20
                                color: chip.current ? TolvaTheme.teal : root.theme.inputFill
                                border.color: chip.current ? TolvaTheme.teal : root.theme.inputBorder
                            }
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 8
                                Image {
                                    width: 24; height: 24
                                    anchors.verticalCenter: parent.verticalCenter
                                    source: chip.modelData.flag ? "qrc:/" + chip.modelData.flag : ""
                                    sourceSize.width: 48
                                    sourceSize.height: 48
                                    fillMode: Image.PreserveAspectCrop
                                    layer.enabled: true
                                    layer.smooth: true
                                }
                                TolvaText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    textStyle: root.theme.labelLarge
                                    color: chip.current ? root.theme.onPrimary : root.theme.onSurface
                                    text: chip.modelData.title
                                }
                            }
                        }
                    }
                }
            }

            Grid {
                width: parent.width
                columns: root.wide ? 2 : 1
                columnSpacing: 16
                rowSpacing: 18
                readonly property real cell: root.wide ? (width - columnSpacing) / 2 : width

                TolvaTextField {
                    id: wordField
                    objectName: "userCardWord"
                    width: parent.cell
                    label: form.wordLabel
                    text: form.word
                    onEdited: function(text) { form.setWord(text) }
                }
                TolvaTextField {
                    objectName: "userCardTranslation"
                    width: parent.cell
                    label: form.translationLabel
                    text: form.translation
                    onEdited: function(text) { form.setTranslation(text) }
                    suffix: TolvaSpinner { visible: form.translatingWord; width: 20; height: 20 }
                }
                TolvaTextField {
                    objectName: "userCardExample"
                    width: parent.cell
                    label: form.exampleLabel
                    caption: form.exampleHintShown ? Messages.texts.exampleAutoTranslateHint : ""
                    text: form.example
                    onEdited: function(text) { form.setExample(text) }
                }
                TolvaTextField {
                    objectName: "userCardExampleTranslation"
                    width: parent.cell
                    label: form.exampleTranslationLabel
                    text: form.exampleTranslation
                    onEdited: function(text) { form.setExampleTranslation(text) }
                    suffix: TolvaSpinner { visible: form.translatingExample; width: 20; height: 20 }
                }
            }

            Column {
                visible: !form.contentCard
                width: parent.width
                spacing: 8
                TolvaText {
                    textStyle: root.theme.labelMedium
                    color: root.theme.onSurface
                    text: Messages.texts.categoryTitle
                }
                TolvaSpinner { visible: form.categoriesState === "loading"; width: 24; height: 24 }
                TolvaButton {
                    visible: form.categoriesState === "error"
                    variant: TolvaButtonVariant.Text
                    label: Messages.texts.btnRetryNow
                    action: function() { form.retryCategories() }
                }
                Flow {
                    objectName: "userCardCategories"
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: form.categories
                        delegate: TolvaTappable {
                            id: categoryChip
                            required property var modelData
                            readonly property bool current: categoryChip.modelData.value === form.categoryId
                            onActivated: form.selectCategory(categoryChip.modelData.value)
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: categoryChip.modelData.label
                            Accessible.checked: categoryChip.current
                            ringRadius: 20
                            height: 36
                            width: catLabel.width + 28
                            Rectangle {
                                anchors.fill: parent
                                radius: 18
                                color: categoryChip.current ? TolvaTheme.current.selectedFill : root.theme.inputFill
                                border.color: categoryChip.current ? TolvaTheme.teal : root.theme.inputBorder
                                border.width: categoryChip.current ? 2 : 1
                            }
                            TolvaText {
                                id: catLabel
                                anchors.centerIn: parent
                                textStyle: root.theme.labelLarge
                                color: root.theme.onSurface
                                text: categoryChip.modelData.label
                            }
                        }
                    }
                }
                TolvaButton {
                    objectName: "userCardAddCategory"
                    variant: TolvaButtonVariant.Text
                    label: "+  " + Messages.texts.addNewCategory
                    action: function() { categoryName.text = ""; categoryDialog.show().then(ok => { if (ok) form.createCategory(categoryName.text) }) }
                }
            }

            TolvaTappable {
                objectName: "userCardKeepSound"
                visible: form.contentCard
                width: parent.width
                height: 40
                onActivated: form.keepSound = !form.keepSound
                Accessible.role: Accessible.CheckBox
                Accessible.name: Messages.texts.keepCardSound
                Accessible.checked: form.keepSound
                ringRadius: 8
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Rectangle {
                    width: 24; height: 24
                    radius: 6
                    anchors.verticalCenter: parent.verticalCenter
                    color: form.keepSound ? TolvaTheme.teal : "transparent"
                    border.color: form.keepSound ? TolvaTheme.teal : root.theme.inputBorder
                    border.width: 2
                    TolvaText {
                        // The box's tick: the check box's state says it.
                        Accessible.ignored: true
                        anchors.centerIn: parent
                        visible: form.keepSound
                        textStyle: root.theme.labelLarge
                        color: root.theme.onPrimary
                        text: "\u2713"
                    }
                }
                TolvaText {
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: root.theme.bodyLarge
                    color: root.theme.onSurface
                    text: Messages.texts.keepCardSound
                }
            }
            }

            TolvaButton {
                objectName: "userCardSave"
                width: parent.width
                expand: true
                label: Messages.texts.save
                isLoading: form.saving
                enabled: !form.saving && !form.switching
                action: function() { form.save() }
            }
        }
    }

    TolvaDialog {
        id: categoryDialog
        title: Messages.texts.addNewCategory
        confirmLabel: Messages.texts.save
        cancelLabel: Messages.texts.cancel
        contentWidget: TolvaTextField {
            id: categoryName
            objectName: "userCardCategoryName"
            width: 260
            accessibleName: categoryDialog.title
            input.onAccepted: if (categoryName.text.trim() !== "") categoryDialog.confirm()
        }
    }
    TolvaDialog { id: soundDialog; objectName: "userCardSoundDialog" }
    TolvaSnackBar { id: snack; objectName: "userCardSnack" }
}
