import QtQuick

// A picture of a page, at most as wide as `available`: at the page's width and height when it
// gives both (so at their aspect ratio), else at most at its width with its own proportions.
// A picture that fails to load takes no room.
Image {
    id: root
    property var spec: ({})
    property real available: 360
    readonly property real maxWidth: spec.width > 0 ? Math.min(spec.width, available) : available
    readonly property bool sized: spec.width > 0 && spec.height > 0

    source: spec.source || ""
    asynchronous: true
    fillMode: Image.PreserveAspectFit
    width: status === Image.Error ? 0 : sized ? maxWidth : Math.min(maxWidth, implicitWidth > 0 ? implicitWidth : maxWidth)
    height: status === Image.Error ? 0 : sized ? maxWidth * spec.height / spec.width
          : (implicitWidth > 0 ? width * implicitHeight / implicitWidth : 0)
    sourceSize.width: spec.svg ? Math.ceil(maxWidth * Screen.devicePixelRatio) : undefined
}
