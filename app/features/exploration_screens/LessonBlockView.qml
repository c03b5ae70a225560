pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// One block of a lesson page (see LessonContentModel for the fields of `data_`), in the page
// of `lesson`, whose anchors go to `anchorBook` and whose card lists `embeddedCardDelegate`
// draws. A slot, not a Loader: its components are bound to this file.
TolvaSlot {
    id: root
    property var data_: ({})
    property LessonContentModel lesson: null
    property LessonAnchorBook anchorBook: null
    property Component embeddedCardDelegate: null
    readonly property var theme: TolvaTheme.current
    readonly property string kind: data_.kind || ""

    function alignOf(a) {
        return a === "center" ? Text.AlignHCenter : a === "right" ? Text.AlignRight
             : a === "justify" ? Text.AlignJustify : Text.AlignLeft
    }

    sourceComponent: kind === "paragraph" ? paragraph
        : kind === "heading" ? heading
        : kind === "listItem" ? listItem
        : kind === "tableRow" ? tableRow
        : kind === "callout" ? callout
        : kind === "coach" ? coach
        : kind === "image" ? imageBlock
        : kind === "gap" ? gap
        : kind === "anchor" ? anchor
        : kind === "action" ? action
        : kind === "cta" ? cta
        : kind === "video" ? video
        : kind === "cards" ? cards
        : null

    Component {
        id: paragraph
        LessonRichText {
            width: root.width
            leftPadding: root.data_.indent
            bottomPadding: 12
            text: root.data_.richText
            horizontalAlignment: root.alignOf(root.data_.align)
            lessonModel: root.lesson
        }
    }
    Component {
        id: heading
        LessonRichText {
            width: root.width
            topPadding: 12
            bottomPadding: 8
            text: root.data_.richText
            horizontalAlignment: root.alignOf(root.data_.align)
            lessonModel: root.lesson
        }
    }
    Component {
        id: listItem
        Item {
            width: root.width
            implicitHeight: Math.max(marker.implicitHeight, body.height) + 8
            Text {
                id: marker
                text: root.data_.text
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: root.lesson ? root.lesson.textColor : root.theme.onSurface
                font.pixelSize: Math.round(14 * TolvaTheme.textScale)
            }
            TolvaSlot {
                id: body
                x: marker.implicitWidth + 8
                width: root.width - x
                sourceComponent: root.data_.children.length > 0 ? nested : inline
            }
            Component {
                id: inline
                LessonRichText {
                    width: body.width
                    text: root.data_.richText
                    lessonModel: root.lesson
                }
            }
            Component {
                id: nested
                Column {
                    width: body.width
                    Repeater {
                        model: root.data_.children
                        delegate: Loader {
                            id: child
                            required property var modelData
                            width: parent ? parent.width : 0
                            // A list item's own blocks, drawn by this same view.
                            Component.onCompleted: setSource("LessonBlockView.qml", {
                                data_: child.modelData, lesson: root.lesson, anchorBook: root.anchorBook,
                                embeddedCardDelegate: root.embeddedCardDelegate, width: width})
                        }
                    }
                }
            }
        }
    }
    Component {
        id: tableRow
        Item {
            width: root.width
            implicitHeight: cellsRow.height + 12
            Row {
                id: cellsRow
                spacing: 12
                Repeater {
                    id: cellRepeater
                    model: root.data_.cells
                    delegate: TolvaSlot {
                        id: cell
                        required property var modelData
                        required property int index
                        readonly property bool last: index === cellRepeater.count - 1
                        readonly property real room: Math.max(0, root.width - x)
                        sourceComponent: modelData.pill ? pill : cellText
                        Component {
                            id: pill
                            Rectangle {
                                width: Math.max(80, pillLabel.implicitWidth + 24)
                                height: pillLabel.implicitHeight + 16
                                radius: 20
                                color: cell.modelData.pillColor
                                Text {
                                    id: pillLabel
                                    anchors.centerIn: parent
                                    text: cell.modelData.pillText
                                    textFormat: Text.PlainText
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                    color: cell.modelData.pillTextColor
                                    font.weight: Font.Bold
                                    font.pixelSize: Math.round(14 * TolvaTheme.textScale)
                                }
                            }
                        }
                        Component {
                            id: cellText
                            LessonRichText {
                                width: cell.last ? cell.room : Math.min(implicitWidth, cell.room * 0.5)
                                text: cell.modelData.richText
                                lessonModel: root.lesson
                            }
                        }
                    }
                }
            }
        }
    }
    Component {
        id: callout
        Item {
            width: root.width
            implicitHeight: box.height + 24
            Rectangle {
                id: box
                y: 12
                width: parent.width
                height: calloutText.implicitHeight + 24
                radius: root.data_.rule ? 6 : 8
                color: root.data_.rule ? "transparent" : (root.lesson ? root.lesson.noteFill : TolvaTheme.current.surfaceContainerHighest)
                border.width: root.data_.rule ? 2 : 0
                border.color: TolvaTheme.yellow
                LessonRichText {
                    id: calloutText
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: root.data_.richText
                    lessonModel: root.lesson
                }
            }
        }
    }
    Component {
        id: coach
        Item {
            width: root.width
            implicitHeight: bubble.implicitHeight + 24
            TolvaCoach {
                id: bubble
                y: 12
                width: parent.width
                message: root.data_.text
                avatarAsset: "qrc:/assets/illustrations/coach_avatar_default.png"
            }
        }
    }
    Component {
        id: imageBlock
        Item {
            width: root.width
            implicitHeight: picture.status === Image.Error ? 0 : picture.height + 24
            LessonImage {
                id: picture
                y: 12
                anchors.horizontalCenter: parent.horizontalCenter
                spec: root.data_.image
                available: root.width > 0 ? root.width : 360
            }
        }
    }
    Component {
        id: gap
        Item { width: root.width; height: 8 }
    }
    Component {
        id: anchor
        Item {
            id: anchorMarker
            objectName: "lessonAnchor_" + root.data_.key
            width: root.width
            // Not 0: a column does not place an item without height.
            height: 0.01
            Component.onCompleted: if (root.anchorBook) root.anchorBook.add(root.data_.key, anchorMarker)
            Component.onDestruction: if (root.anchorBook) root.anchorBook.remove(root.data_.key, anchorMarker)
        }
    }
    Component {
        id: action
        Item {
            width: root.width
            implicitHeight: button.height + 24
            TolvaButton {
                id: button
                objectName: "lessonAction_" + root.data_.key
                y: 12
                label: root.data_.text
                action: function() { root.lesson.triggerAction(root.data_.key) }
            }
        }
    }
    Component {
        id: cta
        Item {
            width: root.width
            implicitHeight: button.height + 24
            Rectangle {
                id: button
                objectName: "lessonCta"
                y: 12
                width: parent.width
                height: Math.max(49, label.implicitHeight + 24)
                radius: 10
                color: pressArea.pressed ? Qt.darker(root.data_.color, 1.1) : root.data_.color
                Text {
                    id: label
                    anchors.centerIn: parent
                    width: parent.width - 32
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: root.data_.text
                    textFormat: Text.PlainText
                    // Dark ink: white reads at 1.9:1 on the teal and green of these buttons.
                    color: TolvaTheme.current.onPrimary
                    font.family: "Mulish"
                    font.weight: Font.Bold
                    font.pixelSize: Math.round(15 * TolvaTheme.textScale)
                }
                MouseArea {
                    id: pressArea
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.lesson.pressCta(root.data_.target, root.data_.key, root.data_.replacesStack)
                }
            }
        }
    }
    Component {
        id: video
        Item {
            width: root.width
            implicitHeight: poster.height + 24
            LessonVideoPoster {
                id: poster
                y: 12
                width: parent.width
                link: root.data_.key
                title: root.data_.text
                contentThumb: root.data_.contentThumb
                lessonModel: root.lesson
            }
        }
    }
    Component {
        id: cards
        TolvaSlot {
            width: root.width
            sourceComponent: root.embeddedCardDelegate
            onItemChanged: if (item && item.hasOwnProperty("tag")) item["tag"] = root.data_.key
        }
    }
}
