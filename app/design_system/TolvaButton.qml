import QtQuick
import QtQuick.Controls.Basic
import Tolva.Models

// The kit's button. `action` is a function, or null to disable the button; while `isLoading`
// the button shows a spinner in its label colour and ignores taps.
Control {
    id: root
    property string label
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

    readonly property var theme: TolvaTheme.current
    readonly property bool isText: variant === TolvaButtonVariant.Text
    readonly property bool isOutlined: variant === TolvaButtonVariant.Outlined
    readonly property bool isFilled: !isText && !isOutlined
    readonly property real minHeight: compact ? 38 : 49
    readonly property bool actionable: typeof action === "function" && !isLoading
    readonly property string shownLabel: isText ? label : label.toUpperCase()
    readonly property QtObject textStyle: isFilled ? theme.filledButtonText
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
    focusPolicy: Qt.StrongFocus
    horizontalPadding: isText ? 12 : 24
    verticalPadding: 0
    implicitHeight: Math.max(minHeight, implicitContentHeight + 8)
    implicitWidth: Math.max(isText ? 64 : 0, implicitContentWidth + leftPadding + rightPadding)
    // Filled and outlined buttons take the available width; `expand` widens the text variant.
    width: (isFilled || isOutlined || expand) && parent ? parent.width : implicitWidth
    Accessible.name: label

    readonly property bool pressed: tap.pressed
    signal clicked()
    function trigger() {
        if (!actionable)
            return
        action()
        clicked()
    }
    Accessible.role: Accessible.Button
    Accessible.onPressAction: trigger()
    Keys.onSpacePressed: trigger()
    Keys.onReturnPressed: trigger()

    TapHandler {
        id: tap
        enabled: root.actionable
        onTapped: root.trigger()
    }

    contentItem: Item {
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
                visible: root.icon.toString() !== ""
                anchors.verticalCenter: parent.verticalCenter
                asset: root.icon
                size: 20
                color: root.foregroundColor
            }
            TolvaText {
                id: text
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
        TolvaFocusRing { target: root; visible: root.visualFocus; radius: parent.radius + gap + border.width }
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
