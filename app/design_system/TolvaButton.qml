import QtQuick
import QtQuick.Templates as T
import Tolva.Core

// The kit's button. `action` is a function, or null to disable the button; while `isLoading`
// the button shows a spinner in its label colour and ignores taps.
// The focus, the taps and what a screen reader hears are those of the AbstractButton inside
// (`control`): Qt 6.4 reads any other Control as a filler whatever its Accessible.role, and
// an AbstractButton of our own could not take `action` (its own property).
FocusScope {
    id: root
    property string label
    // What a screen reader says after the label (the card a "Show the answer" turns).
    property string description
    property var action: null
    property int variant: TolvaButtonVariant.Primary
    // The icon glyph, shown at 20 before the label.
    property url icon
    property bool isLoading: false
    property bool compact: false
    property bool expand: false
    property bool singleLine: false
    // Text colour in place of the variant's (the dialog's confirm button).
    property color foregroundOverride: "transparent"

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property bool isText: variant === TolvaButtonVariant.Text
    readonly property bool isOutlined: variant === TolvaButtonVariant.Outlined
    readonly property bool isFilled: !isText && !isOutlined
    readonly property real minHeight: compact ? 38 : 49
    readonly property bool actionable: typeof action === "function" && !isLoading
    readonly property string shownLabel: isText ? label : label.toUpperCase()
    readonly property TolvaTextStyle textStyle: isFilled ? theme.filledButtonText
                                                   : isOutlined ? theme.outlinedButtonText : theme.textButtonText
    readonly property color enabledForeground: foregroundOverride.a > 0 ? foregroundOverride
        : variant === TolvaButtonVariant.Primary ? theme.primaryButtonForeground
        : variant === TolvaButtonVariant.Outlined ? theme.outlinedButtonForeground
        : variant === TolvaButtonVariant.Text ? theme.textButtonForeground
        : variant === TolvaButtonVariant.Warning ? theme.warningButtonForeground
        : theme.brandButtonForeground
    readonly property color enabledBackground: variant === TolvaButtonVariant.Primary ? theme.primaryButtonBackground
        : variant === TolvaButtonVariant.Brand ? theme.brandButtonBackground
        : variant === TolvaButtonVariant.Warning ? theme.warningButtonBackground
        : variant === TolvaButtonVariant.Outlined ? theme.outlinedButtonBackground
        : "transparent"
    readonly property color foregroundColor: enabled ? enabledForeground : fade(theme.onSurface, 0.38)

    function fade(c, a) { return Qt.alpha(c, a) }

    enabled: actionable
    implicitHeight: control.implicitHeight
    implicitWidth: control.implicitWidth
    // Filled and outlined buttons take the available width; `expand` widens the text variant.
    width: (isFilled || isOutlined || expand) && parent ? parent.width : implicitWidth

    readonly property alias pressed: control.pressed
    // Where the label starts and ends inside the button (to line it up with texts around it).
    readonly property alias leftPadding: control.leftPadding
    readonly property alias rightPadding: control.rightPadding
    // The keyboard gave it the focus (a tap also gives it the focus).
    readonly property alias visualFocus: control.visualFocus
    signal clicked()
    function trigger() {
        if (!actionable)
            return
        // A callback that callers set, called through a local so that it is called as a function.
        const callback = action
        callback()
        clicked()
    }

    T.AbstractButton {
        id: control
        anchors.fill: parent
        focus: true
        focusPolicy: Qt.StrongFocus
        horizontalPadding: root.isText ? 12 : 24
        verticalPadding: 0
        implicitHeight: Math.max(root.minHeight, implicitContentHeight + 8)
        implicitWidth: Math.max(root.isText ? 64 : 0, implicitContentWidth + leftPadding + rightPadding)
        Accessible.name: root.label
        Accessible.description: root.description
        Accessible.onPressAction: root.trigger()
        // Keys handlers set on the kit's button see the keys first, Tab included (which a
        // focused control would otherwise take before its parents).
        Keys.forwardTo: [root]
        Keys.onSpacePressed: root.trigger()
        Keys.onReturnPressed: root.trigger()
        onClicked: root.trigger()

        // The content is declared apart: ids inside a deferred contentItem would make it immediate.
        contentItem: content

        Item {
            id: content
            implicitWidth: root.isLoading ? 20 : (glyph.visible ? 20 + 8 : 0) + text.implicitWidth
            implicitHeight: root.isLoading ? 20 : Math.max(text.implicitHeight, glyph.visible ? 20 : 0)

            TolvaSpinner {
                objectName: "buttonSpinner"
                anchors.centerIn: parent
                visible: root.isLoading
                size: 20
                strokeWidth: 2
                color: root.enabledForeground
            }
            Row {
                id: row
                visible: !root.isLoading
                anchors.centerIn: parent
                spacing: 8
                TolvaIcon {
                    id: glyph
                    visible: `${root.icon}` !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    asset: root.icon
                    size: 20
                    color: root.foregroundColor
                }
                TolvaText {
                    id: text
                    // The button says its label.
                    Accessible.ignored: true
                    anchors.verticalCenter: parent.verticalCenter
                    readonly property real room: row.parent.width - (glyph.visible ? glyph.width + row.spacing : 0)
                    width: root.singleLine ? room : Math.min(implicitWidth, room)
                    textStyle: root.textStyle
                    text: root.shownLabel
                    color: root.foregroundColor
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: root.singleLine ? Text.NoWrap : Text.Wrap
                    maximumLineCount: root.singleLine ? 1 : 100
                    fontSizeMode: root.singleLine ? Text.HorizontalFit : Text.FixedSize
                    minimumPixelSize: 8
                }
            }
        }

        background: Rectangle {
            implicitHeight: root.minHeight
            radius: height / 2
            // Only for the keyboard's focus: a tap also gives the button focus.
            TolvaFocusRing { target: control; radius: parent.radius + gap + border.width }
            color: root.isFilled ? (root.enabled ? root.enabledBackground : root.fade(root.theme.onSurface, 0.12))
                                 : root.enabledBackground
            border.width: root.isOutlined ? root.theme.outlinedButtonBorderWidth : 0
            border.color: root.enabled ? root.theme.outlinedButtonBorder : root.fade(root.theme.onSurface, 0.12)

            Rectangle {
                // Press highlight.
                anchors.fill: parent
                radius: parent.radius
                color: root.enabledForeground
                opacity: root.pressed ? 0.12 : 0
            }
        }
    }
}
