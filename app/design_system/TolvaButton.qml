import QtQuick
import Tolva.Core

// The kit's button. `action` is a function, or null to disable the button; while `isLoading`
// the button shows a spinner in its label colour and ignores taps.
// The focus, the taps and what a screen reader hears are those of the item inside (`control`),
// a plain item that a screen reader reads as a push button. It is no Qt Quick control: those
// load the Templates library and its types at every start (3 MiB at rest), and Qt 6.4 reads
// any Control other than a button as a filler.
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

    readonly property bool pressed: press.containsPress
    // Where the label starts and ends inside the button (to line it up with texts around it).
    readonly property real leftPadding: isText ? 12 : 24
    readonly property real rightPadding: leftPadding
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

    TolvaFocusItem {
        id: control
        anchors.fill: parent
        focus: true
        activeFocusOnTab: true
        implicitHeight: Math.max(root.minHeight, content.implicitHeight + 8)
        implicitWidth: Math.max(root.isText ? 64 : 0, content.implicitWidth + root.leftPadding + root.rightPadding)
        Accessible.role: Accessible.Button
        Accessible.name: root.label
        Accessible.description: root.description
        Accessible.onPressAction: root.trigger()
        // Read as disabled without an action or while loading (Qt 6.4 says so of controls only).
        readonly property bool drawnDisabled: !enabled
        // Keys handlers set on the kit's button see the keys first, Tab included (which a
        // focused item would otherwise take before its parents).
        Keys.forwardTo: [root]
        Keys.onSpacePressed: root.trigger()
        Keys.onReturnPressed: root.trigger()

        // Only for the keyboard's focus (a tap also gives the button focus), made the first time
        // the keyboard gives it: most buttons never have it.
        onVisualFocusChanged: {
            if (visualFocus && !background.ring)
                background.ring = ringComponent.createObject(background, {
                    target: control,
                    controlRadius: Qt.binding(() => background.radius)
                })
        }
        Component {
            id: ringComponent
            TolvaFocusRing {
                id: made
                property real controlRadius
                radius: made.controlRadius + made.gap + made.border.width
            }
        }

        Rectangle {
            id: background
            property Item ring: null
            anchors.fill: parent
            radius: height / 2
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

        Item {
            id: content
            x: root.leftPadding
            width: parent.width - root.leftPadding - root.rightPadding
            height: parent.height
            implicitWidth: root.isLoading ? 20 : (glyph.visible ? 20 + 8 : 0) + text.implicitWidth
            implicitHeight: root.isLoading ? 20 : Math.max(text.implicitHeight, glyph.visible ? 20 : 0)

            // Made the first time the button loads: most buttons never do.
            property Item spinner: null
            readonly property bool loading: root.isLoading
            function makeSpinner() {
                if (loading && !spinner)
                    spinner = spinnerComponent.createObject(content, {
                        visible: Qt.binding(() => root.isLoading),
                        color: Qt.binding(() => root.enabledForeground)
                    })
            }
            onLoadingChanged: makeSpinner()
            Component.onCompleted: makeSpinner()
            Component {
                id: spinnerComponent
                TolvaSpinner {
                    objectName: "buttonSpinner"
                    anchors.centerIn: parent
                    size: 20
                    strokeWidth: 2
                }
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
                    readonly property real room: content.width - (glyph.visible ? glyph.width + row.spacing : 0)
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

        // A tap or a click: the press takes the focus (without a ring) and a release on the
        // button acts; a list that scrolls under the finger takes the press away.
        MouseArea {
            id: press
            anchors.fill: parent
            onPressed: control.forceActiveFocus(Qt.MouseFocusReason)
            onClicked: root.trigger()
        }
    }
}
