import QtQuick
import Tolva.Screens

// Shows the sheets and notices of a sign-in (SignInSheetHostModel): the account's courses, any
// learnable course, the interface language, the two-button notices and the password reset
// dialog of the onboarding's login view. Mounted once, over
// the pages; every request is answered when its sheet or dialog closes.
Item {
    id: root
    objectName: "signInSheetHost"
    property alias model: hostModel

    SignInSheetHostModel { id: hostModel }

    Connections {
        target: hostModel
        function onRequested(id, kind, codes, sources, texts) {
            let closing = null
            if (kind === 4) {
                closing = root.resetDialog().showFor(texts.length > 0 ? texts[0] : "")
            } else if (kind === 3) {
                closing = TolvaModal.showDialog(root, {
                    title: texts[0], content: texts[1], confirmLabel: texts[2], cancelLabel: texts[3]
                })
            } else {
                // The sheet's body is made from its file with the request's kind and courses.
                closing = TolvaModal.showSheet(root, "qrc:/Tolva/Screens/features/languages_screens/LanguageSheet.qml", "", {
                    objectName: "signInLanguageSheet",
                    kind: kind === 0 ? LanguageSheetModel.AccountCourse
                        : kind === 1 ? LanguageSheetModel.AnyCourse
                        : LanguageSheetModel.InterfaceLanguage,
                    ownedCodes: codes,
                    ownedSources: sources
                })
            }
            if (closing)
                closing.then(function(answer) { hostModel.answer(id, answer === undefined ? null : answer) })
            else
                hostModel.answer(id, null)
        }
    }

    // The password-reset dialog, made when it is first asked for: a start loads nothing of it.
    property var _resetDialog: null
    function resetDialog() {
        if (!_resetDialog) {
            _resetDialog = Qt.createComponent("qrc:/Tolva/Screens/features/account_screens/PasswordResetDialog.qml")
                .createObject(root, {parent: root})
        }
        return _resetDialog
    }
}
