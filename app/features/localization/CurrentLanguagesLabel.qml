import QtQuick
import Tolva.Core

// Shows the course being learnt and the language of its translations, e.g. "en → fr".
Text {
    id: label
    property alias model: languages
    text: languages.targetLanguage + " → " + languages.translationLanguage
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    CurrentLanguagesModel {
        id: languages
    }
}
