import QtQuick
import Tolva.Screens

// Above a lesson page's blocks: its title, the card's translation when the lesson has no page,
// and while the statistics and the embedded cards load (they can take seconds on a large
// course) the kit's loading view, centred in the rest of the page, or its error view with retry
// when one of them failed.
Item {
    id: root
    required property CardDetailScreenModel detail
    required property bool hasPage
    required property string translation
    required property real columnWidth
    // The height of the list above which this stands.
    required property real listHeight

    readonly property TolvaThemeData theme: TolvaTheme.current
    implicitHeight: lessonHead.height + 20 + 12
    Column {
        id: lessonHead
        x: (root.width - root.columnWidth) / 2
        y: 20
        width: root.columnWidth
        spacing: 12
        TolvaText {
            id: lessonHeading
            objectName: "lessonTitle"
            visible: text !== ""
            width: parent.width
            textStyle: root.theme.headlineSmall
            color: root.theme.onSurface
            text: root.detail.lessonTitle
        }
        TolvaCardText {
            objectName: "lessonTranslation"
            visible: !root.hasPage
            width: parent.width
            font.family: root.theme.bodyLarge.family
            font.pixelSize: Math.round(root.theme.bodyLarge.size * TolvaTheme.textScale)
            color: root.theme.onSurface
            html: root.hasPage ? "" : root.translation
        }
        TolvaAsyncView {
            objectName: "lessonLoading"
            visible: root.hasPage && root.detail.lessonShown !== TolvaAsyncViewState.Data
            width: parent.width
            height: visible ? Math.max(160, root.listHeight - lessonHeading.height - 2 * lessonHead.spacing - 60) : 0
            shown: root.detail.lessonShown
            onRetry: root.detail.retryLesson()
        }
    }
}
