import QtQuick
import QtTest
import Tolva

TestCase {
    name: "CurrentLanguagesLabel"
    when: windowShown

    CurrentLanguagesLabel {
        id: label
    }

    function test_follows_the_current_course() {
        label.model.chooseCourse("en")
        tryCompare(label.model, "targetLanguage", "en")
        label.model.chooseCourse("de")
        tryCompare(label.model, "targetLanguage", "de")
        tryCompare(label.model, "courseCode", "de")
        verify(label.text.startsWith("de → "))
        label.model.chooseCourse("zh")
        tryCompare(label.model, "courseCode", "cn")
    }
}
