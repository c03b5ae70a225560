import QtQuick
import Tolva

// Every design-kit component in its states, for looking at the kit in light and dark:
//   tolva_render tests/tools/render/DesignGallery.qml out.png --size 390x844 [--dark]
Rectangle {
    id: root
    property bool darkMode: false
    // How far the page is scrolled (the phone shows the lower half in DesignGalleryLower.qml).
    property real scroll: 0
    onDarkModeChanged: TolvaTheme.darkMode = darkMode
    Component.onCompleted: TolvaTheme.darkMode = darkMode

    readonly property var theme: TolvaTheme.current
    readonly property bool wide: width > 700
    color: theme.page

    Flickable {
        anchors.fill: parent
        contentHeight: flow.height + 32
        Flow {
            id: flow
            x: 16
            y: 16 - root.scroll
            width: root.width - 32
            spacing: 16
            flow: root.wide ? Flow.TopToBottom : Flow.LeftToRight
            height: root.wide ? root.height - 32 : implicitHeight

            // Type scale.
            Column {
                width: root.wide ? 250 : flow.width
                spacing: 2
                Repeater {
                    model: ["headlineLarge", "headlineMedium", "headlineSmall", "titleLarge", "titleMedium",
                            "bodyLarge", "bodyMedium", "bodySmall", "labelLarge", "labelSmall"]
                    TolvaText {
                        width: parent.width
                        textStyle: root.theme[modelData]
                        text: modelData + " Źdźbło ąę"
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }

            Column {
                width: root.wide ? 250 : flow.width
                spacing: 8
                TolvaButton { label: "Primary"; variant: TolvaButtonVariant.Primary; action: () => {} }
                TolvaButton { label: "Brand"; variant: TolvaButtonVariant.Brand; action: () => {} }
                TolvaButton { label: "Warning compact"; variant: TolvaButtonVariant.Warning; compact: true; action: () => {} }
                TolvaButton { label: "Outlined"; variant: TolvaButtonVariant.Outlined; icon: TolvaIcons.chatAssistant; action: () => {} }
                Row {
                    spacing: 8
                    TolvaButton { label: "Text"; variant: TolvaButtonVariant.Text; action: () => {} }
                    TolvaButton { label: "Disabled"; variant: TolvaButtonVariant.Text }
                }
                TolvaButton { label: "Loading"; variant: TolvaButtonVariant.Primary; isLoading: true; action: () => {} }
                TolvaButton { label: "Disabled brand"; variant: TolvaButtonVariant.Brand }
                TolvaButton {
                    label: "A very long single-line label that has to shrink to fit"
                    variant: TolvaButtonVariant.Brand
                    singleLine: true
                    action: () => {}
                }
            }

            Column {
                width: root.wide ? 250 : flow.width
                spacing: 8
                TolvaChatBanner { subtitle: "Ask anything about this card, at any time of the day." }
                TolvaChatBanner { subtitle: "Ask anything about this card, at any time of the day."; compact: true }
                TolvaCategoryCard {
                    title: "Greetings and introductions"
                    description: "<b>Hello</b>, how are you?"
                    iconAsset: TolvaIcons.chatAssistant
                }
                TolvaCategoryCard {
                    title: "A category with a long title that needs two lines at least to show"
                    description: ""
                    leading: TolvaProgressRing { value: 3; total: 10 }
                }
            }

            Column {
                width: root.wide ? 250 : flow.width
                spacing: 12
                Row {
                    spacing: 16
                    TolvaProgressRing { value: 0; total: 0 }
                    TolvaProgressRing { value: 3; total: 10 }
                    TolvaProgressRing { value: 7; total: 5 }
                    TolvaSpinner { size: 40 }
                    TolvaIcon { asset: TolvaIcons.errorOutline; size: 32; color: root.theme.error }
                }
                TolvaTextField { label: "E-mail"; caption: "We never share it."; text: "ada@example.org" }
                TolvaCardText {
                    width: parent.width
                    font.family: "Roboto"
                    font.pixelSize: 18
                    color: root.theme.onSurface
                    html: "<b>le</b> chat <i>noir</i> <u>sous</u> <s>la</s> <span class='highlighted'>table</span><br><span class='indication'>(fam.)</span> &lt;ok&gt;"
                    indicationAction: () => {}
                }
                TolvaErrorView { message: "Could not load."; retryLabel: "Retry"; compact: true }
                TolvaCoach { message: "Tap the card to hear it again."; avatarAsset: "" }
            }
            TolvaErrorView {
                width: root.wide ? 250 : flow.width
                height: 260
                message: "Something went wrong while loading this page."
                retryLabel: "Retry now"
            }
        }
    }
}
