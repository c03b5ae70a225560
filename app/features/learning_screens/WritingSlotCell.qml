import QtQuick
import Tolva.Screens

// One cell of the answer line: a gap between words (14 wide, 1 high: a gap that wraps alone adds
// no line), fixed text 30 high, or a blank with its underline. The cells of one word stay on one
// line; the line breaks at gaps.
Item {
    id: root
    property string text
    property bool isBlank: false
    property bool isGap: false
    property string expected
    property bool isWords: false
    property color textColor: "transparent"

    readonly property bool dark: TolvaTheme.current.isDark
    readonly property color shownColor: textColor.a > 0 ? textColor : TolvaTheme.current.onSurface
    // Words: room for the expected word (UTF-16 units), between 44 and 220.
    readonly property real blankWidth: isWords ? Math.min(Math.max(12 * expected.length + 10, 44), 220) : 22

    objectName: isBlank ? "writingBlank" : (isGap ? "writingGap" : "writingFixed")
    width: isGap ? 14 : isBlank ? blankWidth : label.implicitWidth
    height: isGap ? 1 : isBlank ? 30.5 : 30
    // Read by the wrap (LearnWrap).
    readonly property bool keepWithNext: !isGap
    readonly property bool collapsesAtBreak: isGap

    TolvaText {
        id: label
        // The line says what its blanks hold and how many are left (WritingSlots): a blank read
        // alone is an empty text.
        Accessible.ignored: root.isBlank
        visible: !root.isGap
        width: root.isBlank ? root.width : implicitWidth
        height: root.isBlank ? 28 : 30
        textStyle: TolvaTheme.current.titleLarge
        font.weight: Font.DemiBold
        color: root.shownColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1
        text: root.text
    }
    Rectangle {
        visible: root.isBlank
        y: 28
        width: root.width
        height: 2.5
        radius: 1.25
        color: TolvaTheme.current.strokeMuted
    }
}
