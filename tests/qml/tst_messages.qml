import QtQuick
import QtTest
import Tolva

TestCase {
    name: "Messages"

    Text {
        id: plain
        text: Messages.texts.cancel
    }
    Text {
        id: withArgs
        text: Messages.language, Messages.text("homeStreakDays", [5])
    }

    function test_texts_by_key_and_with_arguments() {
        verify(plain.text.length > 0)
        verify(withArgs.text.indexOf("5") >= 0)
    }
}
