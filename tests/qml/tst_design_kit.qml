import QtQuick
import QtTest
import Tolva
import Tolva.Models

Item {
    id: scene
    width: 390
    height: 844

    Column {
        id: column
        width: scene.width
        TolvaButton { id: primaryButton; label: "Start now"; variant: TolvaButtonVariant.Primary }
        TolvaButton { id: textButton; label: "Start now"; variant: TolvaButtonVariant.Text }
        TolvaProgressRing { id: ring }
        TolvaCategoryCard { id: card; title: "Greetings"; description: "" }
    }

    Component {
        id: dialogComponent
        TolvaDialog { title: "Delete?"; confirmLabel: "Delete" }
    }
    Component {
        id: motionComponent
        TolvaMotionList {
            Repeater {
                model: 5
                Rectangle { width: 10; height: 10 }
            }
        }
    }

    TestCase {
        name: "DesignKit"
        when: windowShown

        function init() {
            TolvaHaptics.clear()
            TolvaTheme.darkMode = false
            TolvaTheme.textScale = 1
        }

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = findByName(kids[i], name)
                if (found)
                    return found
            }
            return null
        }
        function openDialog(props) {
            const dialog = createTemporaryObject(dialogComponent, scene, props)
            let answer = "pending"
            dialog.show().then(r => { answer = r })
            tryCompare(dialog, "opened", true)
            return { dialog: dialog, answer: () => answer }
        }

        function test_dialog_answers() {
            let confirmedBy = 0
            const confirm = openDialog({ cancelLabel: "Keep", confirmAction: () => { confirmedBy++ } })
            mouseClick(findByName(confirm.dialog.contentItem, "confirmButton"))
            tryVerify(() => confirm.answer() === true)
            compare(confirmedBy, 1)
            compare(TolvaHaptics.callNames(), ["select"])

            let cancelledBy = 0
            const cancel = openDialog({ cancelLabel: "Keep", cancelAction: () => { cancelledBy++ } })
            mouseClick(findByName(cancel.dialog.contentItem, "cancelButton"))
            tryVerify(() => cancel.answer() === false)
            compare(cancelledBy, 1)

            // Without a cancel label only the confirm button shows; a tap outside is no answer.
            const dismiss = openDialog({})
            verify(!findByName(dismiss.dialog.contentItem, "cancelButton").visible)
            mouseClick(scene, 5, 5)
            tryVerify(() => dismiss.answer() === null)
        }

        function test_dialog_confirm_colour() {
            const plain = openDialog({})
            compare(findByName(plain.dialog.contentItem, "confirmButton").foregroundColor, Qt.color("#3AD4C0"))
            plain.dialog.close()
            const destructive = openDialog({ isDestructive: true })
            compare(findByName(destructive.dialog.contentItem, "confirmButton").foregroundColor, Qt.color("#EB524A"))
            destructive.dialog.close()
        }

        function test_button_casing_and_loading() {
            compare(primaryButton.shownLabel, "START NOW")
            compare(textButton.shownLabel, "Start now")
            compare(primaryButton.height, 49)
            primaryButton.compact = true
            compare(primaryButton.height, 38)
            primaryButton.compact = false

            let taps = 0
            const variants = [TolvaButtonVariant.Primary, TolvaButtonVariant.Brand, TolvaButtonVariant.Warning,
                              TolvaButtonVariant.Outlined, TolvaButtonVariant.Text]
            for (const v of variants) {
                primaryButton.variant = v
                primaryButton.action = () => { taps++ }
                primaryButton.isLoading = true
                mouseClick(primaryButton)
                compare(taps, 0)
                const spinner = findByName(primaryButton, "buttonSpinner")
                verify(spinner.visible)
                compare(spinner.color, Qt.color("white"))
                primaryButton.isLoading = false
                mouseClick(primaryButton)
                compare(taps, 1)
                taps = 0
            }
            // Without an action the button is disabled.
            primaryButton.action = null
            verify(!primaryButton.enabled)
        }

        function test_ring_geometry_data() {
            return [
                { tag: "empty", value: 0, total: 0, scale: 1, side: 40, arc: false, colour: "#6E768A" },
                { tag: "over the total", value: 7, total: 5, scale: 1, side: 40, arc: true, colour: "#007B7D" },
                { tag: "large text", value: 1, total: 5, scale: 2, side: 64, arc: true, colour: "#007B7D" },
                { tag: "small text", value: 1, total: 5, scale: 0.8, side: 40, arc: true, colour: "#007B7D" },
            ]
        }
        function test_ring_geometry(data) {
            TolvaTheme.textScale = data.scale
            ring.value = data.value
            ring.total = data.total
            compare(ring.width, data.side)
            compare(ring.arcDrawn, data.arc)
            compare(ring.fraction, data.total > 0 ? Math.min(1, data.value / data.total) : 0)
            const value = findByName(ring, "ringValue")
            compare(value.text, String(data.value))
            compare(value.color, Qt.color(data.colour))
            compare(findByName(ring, "ringTotal").text, "/" + data.total)
            // The numbers follow the ring's side, not the text scale on top of it.
            compare(value.font.pixelSize, Math.round(0.34 * data.side))
        }

        function test_light_and_dark_colours() {
            TolvaTheme.darkMode = true
            compare(TolvaTheme.current.page, Qt.color("#282C52"))
            compare(card.theme.surface, Qt.color("#18192E"))
            compare(TolvaTheme.current.bodyLarge.color, Qt.color("#F5F8FF"))
            TolvaTheme.darkMode = false
            compare(TolvaTheme.current.page, Qt.color("#F3F3F8"))
            compare(card.theme.surface, Qt.color("#FFFFFF"))
            compare(TolvaTheme.current.bodyLarge.color, Qt.color("#1B1B1D"))
        }

        function test_category_card() {
            verify(!findByName(card, "cardDescription").visible)
            card.description = "<b>Hello</b> &amp; bye"
            const description = findByName(card, "cardDescription")
            verify(description.visible)
            compare(description.text, "Hello & bye")
            compare(description.maximumLineCount, 1)
            compare(findByName(card, "cardTitle").maximumLineCount, 2)
            TolvaTheme.textScale = 1.3
            compare(description.maximumLineCount, 3)
            compare(findByName(card, "cardTitle").maximumLineCount, 4)

            const tapped = signalSpy.createObject(card, { target: card, signalName: "tapped" })
            mouseClick(card, 20, 10)
            compare(tapped.count, 1)
            compare(TolvaHaptics.callNames(), ["select"])
            card.description = ""
        }

        function test_stagger_delays() {
            const list = createTemporaryObject(motionComponent, scene)
            tryVerify(() => list.entrances.length === 5)
            compare(list.entrances.map(e => e.delay), [0, 70, 140, 210, 280])
            // The first item starts at once; in the end every item is in place and opaque.
            tryVerify(() => list.children[0].opacity > 0, 200)
            tryVerify(() => list.children[4].opacity === 1 && list.entrances[4].shift.y === 0, 2000)
        }

        function test_card_text_indication_tap() {
            let taps = 0
            const text = createTemporaryQmlObject(
                "import Tolva; TolvaCardText { html: \"<span class='indication'>(fam.)</span>\" }", scene)
            compare(text.text, "<font color=\"#f8d67f\"><u>(fam.)</u></font>")
            text.indicationAction = () => { taps++ }
            compare(text.text, "<a href=\"indication:\">(fam.)</a>")
            text.linkActivated("indication:")
            compare(taps, 1)
        }

        Component {
            id: signalSpy
            SignalSpy {}
        }
    }
}
