import QtQuick
import Tolva.Screens

// A page icon at 30 × 30; the dark theme shows the asset's "_dark" variant.
Image {
    property string asset // under assets/, without the theme variant
    property real size: 30
    width: size
    height: size
    source: asset === "" ? "" : "qrc:/" + (TolvaTheme.current.isDark ? asset.replace(/\.png$/, "_dark.png") : asset)
    sourceSize.width: size * 2
    sourceSize.height: size * 2
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
}
