import QtQuick
import Tolva.Core

// The chevron at the end of a row that opens a page, turned for right-to-left.
TolvaIcon {
    anchors.right: parent.right
    anchors.rightMargin: 12
    anchors.verticalCenter: parent.verticalCenter
    asset: TolvaIcons.chevronForward
    size: 20
    color: TolvaTheme.current.onSurfaceVariant
    mirrored: Application.layoutDirection === Qt.RightToLeft
}
