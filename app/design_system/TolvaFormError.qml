import QtQuick
import Tolva.Core

// The error under a form, in the theme's error colour, hidden while there is none. A screen
// reader says each new error at once: the button that was pressed keeps the keyboard, so the
// text alone would be read only by going to it.
TolvaText {
    id: root
    visible: text !== ""
    textStyle: TolvaTheme.current.bodyMedium
    color: TolvaTheme.current.error
    onTextChanged: notice.say(root.text)

    TolvaScreenReaderNotice { id: notice }
}
