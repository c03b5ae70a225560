import QtQuick

// The brand logo at a height of 1.25 × `size`, its width following the image's proportions.
Image {
    property real size: 30
    source: "qrc:/assets/brand/logo_quendrel.svg"
    height: 1.25 * size
    sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
    fillMode: Image.PreserveAspectFit
    width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : height
    smooth: true
}
