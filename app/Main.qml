import QtQuick
import QtQuick.Window

// The application window. The boot puts its screens in it.
Window {
    id: window
    width: 390
    height: 844
    visible: true
    title: "Quendrel"
    color: "#FFFFFF"
}
