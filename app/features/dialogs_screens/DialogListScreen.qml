pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The dialogues ("/dialogs") or one folder of them ("/dialogs/container/:id"): one row per
// dialogue or folder; a dialogue opens at its first step, a folder lists its own.
Item {
    id: root
    objectName: "dialogListScreen"
    property var page: ({})
    property string pageKey
    property alias model: listModel

    readonly property TolvaThemeData theme: TolvaTheme.current
    readonly property var args: page && page.args ? page.args : ({})

    DialogListModel { id: listModel }
    NavigationIntent { id: navigation }
    Component.onCompleted: listModel.open(root.args)

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: listModel.title
        // A folder, or the list opened from another page (the home): back where it came from.
        showBack: root.args.containerId !== undefined || navigation.canGoBack
        onBack: navigation.back()
    }

    TolvaAsyncView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 720)
        shown: listModel.shown
        onRetry: listModel.retry()
        dataComponent: Component {
            Item {
                TolvaEmptyText {
                    objectName: "dialogListEmpty"
                    visible: listModel.empty
                }
                ListView {
                    id: list
                    objectName: "dialogList"
                    visible: !listModel.empty
                    anchors.fill: parent
                    clip: true
                    topMargin: 12
                    bottomMargin: 12
                    spacing: 8
                    model: listModel.rows
                    delegate: TolvaTappable {
                        id: row
                        required property int index
                        required property string title
                        required property string subtitle
                        required property bool isDialog
                        objectName: "dialogRow_" + index
                        onActivated: {
                            TolvaHaptics.select()
                            listModel.activate(row.index)
                        }
                        ringRadius: 14
                        Accessible.name: row.title + (row.subtitle !== "" ? ", " + row.subtitle : "")
                        x: 12
                        width: list.width - 24
                        height: Math.max(68, texts.implicitHeight + 24)
                        Rectangle {
                            anchors.fill: parent
                            radius: 12
                            color: root.theme.surface
                            border.width: 1
                            border.color: root.theme.outlineVariant
                        }
                        Rectangle {
                            id: badge
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: 40
                            height: 40
                            radius: 20
                            color: row.isDialog ? TolvaTheme.current.selectedFill
                                                : TolvaTheme.current.warmTint
                            TolvaIcon {
                                anchors.centerIn: parent
                                asset: row.isDialog ? "qrc:/assets/icons/dialogue.svg" : "qrc:/assets/icons/folder.svg"
                                size: 22
                                color: row.isDialog ? root.theme.accentText : root.theme.warmText
                            }
                        }
                        Column {
                            id: texts
                            anchors.left: badge.right
                            anchors.leftMargin: 14
                            anchors.right: chevron.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            TolvaText {
                                width: parent.width
                                textStyle: root.theme.titleMedium
                                font.weight: 700
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                text: row.title
                            }
                            TolvaText {
                                visible: row.subtitle !== ""
                                width: parent.width
                                textStyle: root.theme.bodyMedium
                                color: root.theme.onSurfaceVariant
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                text: row.subtitle
                            }
                        }
                        TolvaIcon {
                            id: chevron
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            asset: "qrc:/assets/icons/chevron_forward.svg"
                            size: 22
                            color: root.theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }
}
