import QtQuick
import Tolva.Core

Rectangle {
    width: parent ? parent.width - 32 : 0
    x: 16
    height: 1
    color: TolvaTheme.current.divider
}
