import QtQuick
import Tolva.Core

// What a screen shows instead of its content when loading it failed, with a retry action.
Item {
    id: root
    property string message
    property string retryLabel
    property url icon: TolvaIcons.errorOutline
    property bool compact: false
    signal retry()

    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitWidth: compact ? Math.max(compactMessage.implicitWidth, compactRetry.implicitWidth) : 320
    implicitHeight: compact ? compactColumn.implicitHeight : fullColumn.implicitHeight + 48

    Column {
        id: compactColumn
        visible: root.compact
        width: root.width
        TolvaText {
            id: compactMessage
            objectName: "errorMessage"
            width: Math.min(implicitWidth, root.width)
            textStyle: root.theme.bodyMedium
            text: root.message
        }
        TolvaButton {
            id: compactRetry
            variant: TolvaButtonVariant.Text
            label: root.retryLabel
            action: function() { root.retry() }
        }
    }

    Column {
        id: fullColumn
        visible: !root.compact
        x: 24
        width: root.width - 48
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        TolvaIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            asset: root.icon
            size: 64
            color: root.theme.onSurfaceVariant
        }
        Item { width: 1; height: 16 }
        TolvaText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: root.theme.bodyLarge
            text: root.message
        }
        Item { width: 1; height: 24 }
        TolvaButton {
            objectName: "retryButton"
            width: parent.width
            variant: TolvaButtonVariant.Brand
            expand: true
            label: root.retryLabel
            action: function() { root.retry() }
        }
    }
}
