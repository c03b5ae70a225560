import QtQuick
import Tolva.Core

// An SVG asset at `size` × `size`; with `color` set, every painted pixel takes that colour
// (the colour replaces the source and keeps its coverage), else the SVG's own colours.
Item {
    id: root
    property url asset
    property real size: 24
    property color color: "transparent"
    readonly property bool tinted: root.color.a > 0
    // A picture that adds nothing to the text beside it (the flame by the streak's count, the
    // mark of an outside site by its name): it needs no contrast of its own.
    property bool decorative: false
    // Mirrors the glyph (forward chevrons in right-to-left text).
    property bool mirrored: false
    readonly property int pixelSize: Math.ceil(size * Screen.devicePixelRatio)

    implicitWidth: size
    implicitHeight: size
    transform: Scale { origin.x: root.width / 2; xScale: root.mirrored ? -1 : 1 }

    // Drawn at `size` in the middle of the item, whatever size a layout gives the item (a
    // button's content): a picture stretched past its source size blurs.
    Image {
        anchors.centerIn: parent
        width: root.size
        height: root.size
        source: `${root.asset}` === "" ? ""
              : root.tinted ? TolvaIcons.tinted(root.asset, root.color) : root.asset
        sourceSize.width: root.pixelSize
        sourceSize.height: root.pixelSize
        fillMode: Image.PreserveAspectFit
        smooth: true
        // Read and drawn on Qt Quick's reader thread: a screen's first icons (an SVG parsed,
        // drawn and tinted each) would hold its first frame back. The item's size does not wait
        // for the picture, and a picture already read comes from the cache at once.
        asynchronous: true
    }
}
