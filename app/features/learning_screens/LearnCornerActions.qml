import QtQuick
import Tolva.Screens

// View and edit buttons in the bottom-right corner of a card's back.
TolvaShadowBox {
    id: root
    objectName: "learnCornerActions"
    signal viewRequested()
    signal editRequested()
    // The view button, a coach-mark target.
    readonly property Item viewButton: viewIcon

    width: 46
    height: 84
    color: TolvaTheme.current.strongFill
    radius: 0
    topLeftRadius: 18
    bottomRightRadius: 20

    Column {
        anchors.centerIn: parent
        LearnCornerIcon { id: viewIcon; objectName: "cardViewButton"; asset: "qrc:/assets/icons/eye.svg"; tooltip: Messages.texts.cardViewAction; onActivated: root.viewRequested() }
        LearnCornerIcon { objectName: "cardEditButton"; asset: "qrc:/assets/icons/edit.svg"; tooltip: Messages.texts.edit; onActivated: root.editRequested() }
    }
}
