import QtQuick
import Tolva.Screens

// One key of the writing keyboard: a teal tile with its piece, or the backspace tile. A used key
// is greyed out and cannot be tapped; a screen reader reads it as used and disabled. A key
// pressed with the keyboard keeps the focus once used.
TolvaTappable {
    id: root
    Accessible.name: root.isBackspace ? Messages.texts.writingDeleteLetter
                   : root.used ? Messages.text("writingKeyUsed", [root.label]) : root.label
    ringRadius: 10
    actionable: !used
    property string label
    property bool used: false
    property bool isBackspace: false
    // Read by the screen readers' interface (ItemStateAccessible).
    readonly property bool drawnDisabled: used
    // Called on a tap besides `activated`, when set.
    property var action: null
    onActivated: {
        const callback = root.action
        if (typeof callback === "function")
            callback()
    }

    readonly property bool dark: TolvaTheme.current.isDark
    readonly property color fill: isBackspace ? TolvaTheme.current.strongFill : TolvaTheme.current.primary
    readonly property color ink: isBackspace ? TolvaTheme.current.onStrongFill : TolvaTheme.current.onPrimary

    implicitHeight: 46
    implicitWidth: isBackspace ? 46 : Math.max(46, text.implicitWidth + 24)

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.used ? Qt.alpha(TolvaTheme.current.onSurface, 0.12)
             : root.pressed ? Qt.darker(root.fill, 1.12) : root.fill
    }
    Text {
        id: text
        visible: !root.isBackspace
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font.family: TolvaTheme.current.titleLarge.family
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: root.used ? Qt.alpha(TolvaTheme.current.onSurface, 0.38) : root.ink
    }
    TolvaIcon {
        visible: root.isBackspace
        anchors.centerIn: parent
        asset: "qrc:/assets/icons/backspace.svg"
        size: 20
        color: root.ink
        mirrored: Application.layoutDirection === Qt.RightToLeft
    }
}
