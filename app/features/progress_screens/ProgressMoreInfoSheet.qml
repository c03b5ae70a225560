import QtQuick
import Tolva.Screens

// The progress tab's more-information sheet: a title with its close control, then the text.
Item {
    id: sheetBody
    property ProgressScreenModel model: null
    // Set by the sheet that shows it.
    property TolvaBottomSheet sheet: null
    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitHeight: header.height + infoText.implicitHeight + 40
    Item {
        id: header
        width: parent.width
        height: 52
        TolvaText {
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            textStyle: sheetBody.theme.headlineSmall
            text: Messages.texts.moreInfo
        }
        TolvaIconButton {
            objectName: "moreInfoClose"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            discSize: 32
            icon: "qrc:/assets/icons/close.svg"
            iconSize: 18
            label: Messages.texts.close
            fill: sheetBody.theme.surfaceContainerHighest
            pressedFill: sheetBody.theme.outline
            onActivated: if (sheetBody.sheet) sheetBody.sheet.closeWith(null)
        }
    }
    TolvaText {
        id: infoText
        objectName: "moreInfoText"
        anchors.top: header.bottom
        anchors.topMargin: 8
        x: 24
        width: parent.width - 48
        textStyle: sheetBody.theme.bodyMedium
        lineHeight: Math.round(pixelSize * 1.6)
        color: sheetBody.theme.onSurface
        text: sheetBody.model ? sheetBody.model.moreInfoText : ""
    }
}
