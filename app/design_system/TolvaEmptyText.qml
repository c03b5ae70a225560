import QtQuick
import Tolva.Core

// "No result" in the middle of a list or page that has nothing to show.
TolvaText {
    anchors.centerIn: parent
    width: parent.width - 48
    horizontalAlignment: Text.AlignHCenter
    textStyle: TolvaTheme.current.bodyLarge
    color: TolvaTheme.current.onSurfaceVariant
    text: Messages.texts.searchNoResult
}
