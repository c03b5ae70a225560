import QtQuick
import QtTest
import Tolva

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
        id: noticeHolderComponent
        Item {
            property alias notice: notice
            TolvaScreenReaderNotice { id: notice }
        }
    }
    Component {
        id: snackComponent
        Item {
            width: 390
            height: 400
            property alias snack: snack
            TolvaSnackBar { id: snack }
        }
    }
    Component {
        id: spinnerComponent
        TolvaSpinner { running: false }
    }
    Component {
        id: appBarComponent
        TolvaAppBar { width: 390 }
    }
    Component {
        id: dialogComponent
        TolvaDialog { title: "Delete?"; confirmLabel: "Delete" }
    }
    Component {
        id: sheetComponent
        TolvaBottomSheet {
            title: "Level"
            child: Item { implicitHeight: 120 }
        }
    }
    // A page button under the whole scene, a sheet whose cross closes it with no answer and whose
    // button only counts, and a dialog: what a tap reaches through them.
    Component {
        id: pageButtonComponent
        TolvaButton { label: "Forgot your password?"; width: scene.width; height: scene.height }
    }
    Component {
        id: dialogWithFieldComponent
        TolvaDialog {
            id: fieldDialog
            title: "New category"
            confirmLabel: "Save"
            cancelLabel: "Cancel"
            contentWidget: TolvaTextField {
                id: nameField
                objectName: "nameField"
                input.onAccepted: fieldDialog.confirm()
            }
        }
    }
    Component {
        id: dialogWithIconComponent
        TolvaDialog {
            id: iconDialog
            property int iconTaps: 0
            title: "Sound"
            confirmLabel: "OK"
            contentWidget: TolvaIconButton {
                objectName: "dialogIcon"
                icon: "qrc:/assets/icons/close.svg"
                label: "Play"
                onActivated: iconDialog.iconTaps++
            }
        }
    }
    Component {
        id: closableSheetComponent
        TolvaBottomSheet {
            id: closable
            property int crossTaps: 0
            property int buttonTaps: 0
            child: Item {
                implicitHeight: 200
                TolvaIconButton {
                    objectName: "sheetCross"
                    anchors.right: parent.right
                    icon: "qrc:/assets/icons/close.svg"
                    label: "Close"
                    onActivated: { closable.crossTaps++; closable.closeWith(null) }
                }
                TolvaButton {
                    objectName: "sheetButton"
                    y: 100
                    label: "Count"
                    action: function() { closable.buttonTaps++ }
                }
            }
        }
    }
    // A button after an item that Tab leaves, whose own Return handler comes first.
    Component {
        id: tabbedButtonComponent
        Column {
            id: tabbedColumn
            property alias button: tabbed
            property int taps: 0
            property int ownReturns: 0
            width: scene.width
            Item { objectName: "beforeButton"; width: 10; height: 10; activeFocusOnTab: true }
            TolvaButton {
                id: tabbed
                label: "Continue"
                description: "Lesson 3"
                action: function() { tabbedColumn.taps++ }
                Keys.onReturnPressed: tabbedColumn.ownReturns++
            }
        }
    }
    Component {
        id: tappableComponent
        TolvaTappable {
            property int presses: 0
            width: 80
            height: 40
            Accessible.name: "Go"
            onActivated: presses++
        }
    }
    Component {
        id: iconButtonComponent
        TolvaIconButton {
            width: 120
            height: 48
            icon: "qrc:/assets/icons/close.svg"
            label: "Close"
        }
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
        // The rings made under `item`, and whether one shows (a control's ring is made the first
        // time it has the keyboard's focus).
        function ringsOf(item) {
            let rings = item.objectName === "focusRing" ? [item] : []
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i)
                rings = rings.concat(ringsOf(kids[i]))
            return rings
        }
        function ringShown(item) {
            return ringsOf(item).some(ring => ring.visible)
        }
        function openDialog(props) {
            const dialog = createTemporaryObject(dialogComponent, scene, props)
            let answer = "pending"
            dialog.show().then(r => { answer = r })
            tryCompare(dialog, "opened", true)
            return { dialog: dialog, answer: () => answer }
        }

        // A notice shows the words said last, a frame later; words taken back show nothing.
        function test_notice_says_the_last_words() {
            const holder = createTemporaryObject(noticeHolderComponent, scene)
            const notice = holder.notice
            notice.say("3 results")
            notice.say("5 results")
            tryVerify(() => notice.visible, 1000, "the notice shows")
            compare(notice.Accessible.name, "5 results")
            notice.say("7 results")
            notice.say("")
            wait(50)
            verify(!notice.visible, "a notice taken back shows nothing, not an empty notification")
        }

        // A notice hidden with its page stays hidden: a page that goes takes its items' parent
        // away, which showed the notice again, its words gone (an empty notification).
        function test_notice_stays_hidden_with_its_page() {
            const holder = createTemporaryObject(noticeHolderComponent, scene)
            const notice = holder.notice
            notice.say("5 results")
            tryVerify(() => notice.visible, 1000, "the notice shows")
            holder.visible = false
            verify(!notice.visible)
            notice.parent = null
            verify(!notice.visible, "the notice shows again out of its page")
            holder.visible = true
            notice.parent = holder
            verify(!notice.visible, "the notice shows again with its page")
        }

        // A snack bar's text is said as it comes, wherever the keyboard is.
        function test_snack_bar_is_said() {
            const holder = createTemporaryObject(snackComponent, scene)
            holder.snack.show("Card created", 4000)
            const notice = findChild(holder.snack, "snackNotice")
            tryVerify(() => notice.visible, 1000, "the snack bar's notice shows")
            compare(testHooks.screenReaderHears(notice).role, "Notification")
            compare(notice.Accessible.name, "Card created")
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

        // What the learner types into a dialog with a field lands in the field, and Enter answers.
        function test_dialog_gives_its_field_the_keyboard() {
            const dialog = createTemporaryObject(dialogWithFieldComponent, scene)
            let answer = "pending"
            dialog.show().then(r => { answer = r })
            tryCompare(dialog, "opened", true)
            const field = findByName(dialog.contentItem, "nameField")
            tryVerify(() => field.input.activeFocus)
            keyClick(Qt.Key_F)
            keyClick(Qt.Key_O)
            compare(field.text, "fo")
            keyClick(Qt.Key_Return)
            tryVerify(() => answer === true)
        }

        function test_dialog_confirm_colour() {
            const plain = openDialog({})
            // The light theme's accent for text (the light teal reads at 1.9:1 on white).
            compare(findByName(plain.dialog.contentItem, "confirmButton").foregroundColor, Qt.color("#006B6D"))
            plain.dialog.close()
            const destructive = openDialog({ isDestructive: true })
            compare(findByName(destructive.dialog.contentItem, "confirmButton").foregroundColor, Qt.color("#C7342C"))
            destructive.dialog.close()
        }

        // The focus ring shows when the keyboard gives the button its focus, not after a tap;
        // Space then presses it.
        function test_button_focus_ring() {
            let taps = 0
            primaryButton.action = () => { taps++ }
            // An earlier tap may have left it the focus, with the mouse as its reason.
            scene.forceActiveFocus()
            primaryButton.forceActiveFocus(Qt.TabFocusReason)
            const ring = findByName(primaryButton, "focusRing")
            verify(ring !== null)
            verify(ring.visible, "ring on keyboard focus")
            keyClick(Qt.Key_Space)
            compare(taps, 1)
            primaryButton.focus = false
            verify(!ring.visible)
            mouseClick(primaryButton)
            compare(taps, 2)
            verify(!ring.visible, "no ring after a tap")
            primaryButton.action = null
        }

        // The ring shows when a key gave the focus, not a tap or a screen's own reason; the window
        // coming back or a popup closing gives the focus back as the keyboard or the tap gave it.
        function test_button_ring_follows_the_focus_reason_data() {
            return [
                { tag: "tab", reasons: [Qt.TabFocusReason], ring: true },
                { tag: "back tab", reasons: [Qt.BacktabFocusReason], ring: true },
                { tag: "shortcut", reasons: [Qt.ShortcutFocusReason], ring: true },
                { tag: "tap", reasons: [Qt.MouseFocusReason], ring: false },
                { tag: "other", reasons: [Qt.OtherFocusReason], ring: false },
                { tag: "window back after tab", reasons: [Qt.TabFocusReason, Qt.ActiveWindowFocusReason], ring: true },
                { tag: "window back after a tap", reasons: [Qt.MouseFocusReason, Qt.ActiveWindowFocusReason], ring: false },
                { tag: "popup closed after tab", reasons: [Qt.TabFocusReason, Qt.PopupFocusReason], ring: true },
                { tag: "tap after tab", reasons: [Qt.TabFocusReason, Qt.MouseFocusReason], ring: false },
            ]
        }
        function test_button_ring_follows_the_focus_reason(data) {
            primaryButton.action = () => {}
            for (const reason of data.reasons) {
                scene.forceActiveFocus()
                verify(!ringShown(primaryButton), "no ring without the focus")
                primaryButton.forceActiveFocus(reason)
            }
            compare(primaryButton.visualFocus, data.ring)
            compare(ringShown(primaryButton), data.ring)
            scene.forceActiveFocus()
            primaryButton.action = null
        }

        // A press shows as pressed while the pointer is on the button and acts once released
        // there; one taken off first does nothing; a disabled button takes no press.
        function test_button_press_data() {
            return [
                { tag: "released on it", off: false, action: true, pressed: true, taps: 1 },
                { tag: "moved off and released", off: true, action: true, pressed: true, taps: 0 },
                { tag: "disabled", off: false, action: false, pressed: false, taps: 0 },
            ]
        }
        function test_button_press(data) {
            let taps = 0
            primaryButton.action = data.action ? () => { taps++ } : null
            mousePress(primaryButton, 20, 10)
            compare(primaryButton.pressed, data.pressed)
            if (data.off) {
                mouseMove(scene, scene.width - 2, scene.height - 2)
                verify(!primaryButton.pressed, "not pressed once the pointer is off")
                mouseRelease(scene, scene.width - 2, scene.height - 2)
            } else {
                mouseRelease(primaryButton, 20, 10)
            }
            verify(!primaryButton.pressed)
            compare(taps, data.taps)
            if (data.action)
                verify(!primaryButton.visualFocus, "a press takes the focus without a ring")
            primaryButton.action = null
            scene.forceActiveFocus()
        }

        // Tab reaches the button with its ring, Space presses it, and a Return handler set on
        // the button sees the key before the button does.
        function test_button_keyboard() {
            const column = createTemporaryObject(tabbedButtonComponent, scene)
            findByName(column, "beforeButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            verify(column.button.activeFocus, "Tab reaches the button")
            verify(column.button.visualFocus)
            verify(findByName(column.button, "focusRing").visible)
            keyClick(Qt.Key_Space)
            compare(column.taps, 1)
            keyClick(Qt.Key_Return)
            compare(column.ownReturns, 1)
            compare(column.taps, 1, "the button's own handler took Return")
            scene.forceActiveFocus()
        }

        // A screen reader reads the button as a push button with its label and description,
        // disabled without an action, and its press acts as a tap does.
        function test_button_is_heard_as_a_push_button() {
            const column = createTemporaryObject(tabbedButtonComponent, scene)
            const control = column.button.children[0]
            const heard = testHooks.screenReaderHears(control)
            compare(heard.role, "Button", JSON.stringify(heard))
            compare(heard.name, "Continue")
            compare(heard.description, "Lesson 3")
            compare(heard.disabled, false)
            verify(testHooks.screenReaderPress(control))
            compare(column.taps, 1)
            column.button.action = null
            compare(testHooks.screenReaderHears(control).disabled, true)
            testHooks.screenReaderPress(control)
            compare(column.taps, 1, "a disabled button takes no press")
        }

        // A sheet gives the focus back to the button that opened it as it came: with the ring
        // after the keyboard, without it after a tap.
        function test_sheet_gives_the_button_its_focus_back_data() {
            return [
                { tag: "keyboard", reason: Qt.TabFocusReason, ring: true },
                { tag: "tap", reason: Qt.MouseFocusReason, ring: false },
            ]
        }
        function test_sheet_gives_the_button_its_focus_back(data) {
            primaryButton.action = () => {}
            primaryButton.forceActiveFocus(data.reason)
            const sheet = createTemporaryObject(sheetComponent, scene)
            sheet.show()
            tryCompare(sheet, "opened", true)
            verify(!primaryButton.activeFocus)
            sheet.closeWith(null)
            tryVerify(() => primaryButton.activeFocus, 5000, "the button has the focus again")
            compare(primaryButton.visualFocus, data.ring)
            compare(ringShown(primaryButton), data.ring)
            primaryButton.action = null
            scene.forceActiveFocus()
        }

        // An item that is not a Qt Quick control has its ring while it has the focus and the
        // keyboard is in use: a screen that hands it the focus after a tap shows none, the next
        // key shows it, a tap hides it again.
        function test_ring_follows_the_keyboard() {
            mouseClick(scene, scene.width - 2, scene.height - 2)
            card.forceActiveFocus(TolvaKeyboard.focusReason)
            verify(card.activeFocus)
            const ring = findByName(card, "focusRing")
            verify(ring !== null)
            verify(!ring.visible, "no ring after a tap")
            keyClick(Qt.Key_Shift)
            verify(ring.visible, "a ring once a key is pressed")
            compare(TolvaKeyboard.focusReason, Qt.TabFocusReason)
            mouseClick(scene, scene.width - 2, scene.height - 2)
            verify(!ring.visible, "no ring after the next tap")
            compare(TolvaKeyboard.focusReason, Qt.OtherFocusReason)
            card.focus = false
        }

        // What a tap, each key and a screen reader's press do to a tappable item, as it may act,
        // may not (a used key: it keeps its focus and name) or is disabled.
        function test_tappable_acts_only_when_it_may_data() {
            // Counts after: a tap, Space, Return, Enter, a screen reader's press.
            return [
                { tag: "plain", props: {}, focus: true, counts: [1, 2, 3, 3, 4] },
                { tag: "enter too", props: {enterActivates: true}, focus: true, counts: [1, 2, 3, 4, 5] },
                { tag: "not actionable", props: {actionable: false}, focus: true, counts: [0, 0, 0, 0, 0] },
                { tag: "disabled", props: {enabled: false}, focus: false, counts: [0, 0, 0, 0, 0] },
            ]
        }
        function test_tappable_acts_only_when_it_may(data) {
            const item = createTemporaryObject(tappableComponent, scene, data.props)
            verify(item !== null)
            mouseClick(item)
            compare(item.presses, data.counts[0], "tap")
            item.forceActiveFocus(Qt.TabFocusReason)
            compare(item.activeFocus, data.focus)
            const keys = [Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter]
            for (let i = 0; i < keys.length; ++i) {
                keyClick(keys[i])
                compare(item.presses, data.counts[i + 1], "key " + i)
            }
            testHooks.screenReaderPress(item)
            compare(item.presses, data.counts[4], "screen reader")
            compare(testHooks.accessibleText(item), Accessible.Button + ": Go")
        }

        // A button that draws its ring round a disc smaller than itself shows that ring alone
        // when the keyboard reaches it.
        function test_icon_button_has_one_ring() {
            const button = createTemporaryObject(iconButtonComponent, scene)
            mouseClick(scene, scene.width - 2, scene.height - 2)
            button.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Shift)
            const rings = []
            for (let i = 0; i < button.children.length; ++i) {
                if (button.children[i].objectName === "focusRing" && button.children[i].visible)
                    rings.push(button.children[i])
            }
            compare(rings.length, 1)
            compare(rings[0].width, button.discSize + 2 * (rings[0].gap + rings[0].border.width))
            let taps = 0
            button.activated.connect(() => { taps++ })
            keyClick(Qt.Key_Enter)
            compare(taps, 1)
            compare(TolvaHaptics.callNames(), ["select"])
            button.focus = false
        }

        // A control makes its ring the first time it has the keyboard's focus (a button: the
        // first time the keyboard gives it), and only once; one never focused has none.
        function test_ring_made_on_first_focus_data() {
            return [
                { tag: "button", component: tabbedButtonComponent, control: column => column.button },
                { tag: "tappable", component: tappableComponent, control: item => item },
                { tag: "icon button", component: iconButtonComponent, control: item => item },
            ]
        }
        function test_ring_made_on_first_focus(data) {
            const made = createTemporaryObject(data.component, scene)
            const control = data.control(made)
            compare(ringsOf(made).length, 0, "no ring before any focus")
            if (data.tag === "button") {
                mouseClick(control)
                verify(control.activeFocus)
                compare(ringsOf(made).length, 0, "a tap makes no ring")
            }
            for (let i = 0; i < 2; ++i) {
                scene.forceActiveFocus()
                control.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Shift)
                compare(ringsOf(made).length, 1)
                verify(ringShown(made))
            }
            scene.forceActiveFocus()
            verify(!ringShown(made))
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
                // The spinner takes the label's colour, which reads on the button.
                compare(spinner.color, primaryButton.enabledForeground)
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
                { tag: "empty", value: 0, total: 0, scale: 1, side: 40, arc: false, colour: "#5F6678" },
                { tag: "over the total", value: 7, total: 5, scale: 1, side: 40, arc: true, colour: "#006B6D" },
                { tag: "large text", value: 1, total: 5, scale: 2, side: 64, arc: true, colour: "#006B6D" },
                { tag: "small text", value: 1, total: 5, scale: 0.8, side: 40, arc: true, colour: "#006B6D" },
            ]
        }
        // The spinner (on the splash of every start) and the ring draw their arcs without a
        // Canvas, whose first paint sets up a script context and, on X, an OpenGL context.
        function test_arcs_need_no_canvas() {
            const spinner = createTemporaryObject(spinnerComponent, scene)
            for (const item of [spinner, ring]) {
                const stack = [item]
                while (stack.length > 0) {
                    const next = stack.pop()
                    verify(typeof next.getContext !== "function", "a Canvas under " + item)
                    for (let i = 0; i < next.children.length; ++i)
                        stack.push(next.children[i])
                }
            }
        }
        function test_ring_geometry(data) {
            TolvaTheme.textScale = data.scale
            ring.value = data.value
            ring.total = data.total
            compare(ring.width, data.side)
            compare(ring.arcDrawn, data.arc)
            compare(ring.fraction, data.total > 0 ? Math.min(1, data.value / data.total) : 0)
            const arc = findByName(ring, "ringArc")
            compare(arc.visible, data.arc)
            compare(arc.spanAngle, 360 * ring.fraction)
            const value = findByName(ring, "ringValue")
            compare(value.text, String(data.value))
            compare(value.color, Qt.color(data.colour))
            compare(findByName(ring, "ringTotal").text, "/" + data.total)
            // The numbers follow the ring's side, not the text scale on top of it; the total is
            // never drawn below 12, where its strokes would not reach their colour.
            compare(value.font.pixelSize, Math.round(0.34 * data.side))
            verify(findByName(ring, "ringTotal").font.pixelSize >= 12)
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

        // A card text with line breaks stays one line in the bar.
        function test_app_bar_title_is_one_line() {
            const bar = createTemporaryObject(appBarComponent, scene, { title: "to go\nwent \r\n gone" })
            const title = findByName(bar, "appBarTitle")
            compare(title.text, "to go went gone")
            compare(title.lineCount, 1)
            verify(title.height <= bar.height)
        }

        function test_stagger_delays() {
            const list = createTemporaryObject(motionComponent, scene)
            tryVerify(() => list.entrances.length === 5)
            compare(list.entrances.map(e => e.delay), [0, 70, 140, 210, 280])
            // The items appear in their order, the first at once (no delay).
            const appeared = []
            const items = list.entrances.map(e => e.target)
            for (let i = 0; i < items.length; ++i) {
                const item = items[i]
                if (item.opacity > 0)
                    appeared.push(i)
                item.opacityChanged.connect(() => {
                    if (item.opacity > 0 && appeared.indexOf(i) < 0)
                        appeared.push(i)
                })
            }
            // In the end every item is in place and opaque.
            tryVerify(() => items[4].opacity === 1 && list.entrances[4].shift.y === 0)
            compare(appeared, [0, 1, 2, 3, 4])

            const empty = createTemporaryQmlObject("import Tolva; TolvaMotionList {}", scene)
            // Entrances are made later in the same way as this: in order, before it.
            let after = false
            Qt.callLater(() => { after = true })
            tryVerify(() => after)
            compare(empty.entrances.length, 0)
            const single = createTemporaryQmlObject(
                "import QtQuick; import Tolva; TolvaMotionList { Rectangle { width: 5; height: 5 } }", scene)
            compare(single.entrances.length, 1)
            compare(single.entrances[0].delay, 0)
        }

        function test_card_text_indication_tap() {
            let taps = 0
            const text = createTemporaryQmlObject(
                "import Tolva; TolvaCardText { html: \"<span class='indication'>(fam.)</span>\" }", scene)
            // In the light theme: a deeper yellow than the brand's, which reads at 1.4:1 on white.
            compare(text.text, "<font color=\"#855400\"><u>(fam.)</u></font>")
            text.indicationAction = () => { taps++ }
            compare(text.text, "<a href=\"indication:\">(fam.)</a>")
            text.linkActivated("indication:")
            compare(taps, 1)
        }

        function test_dialog_from_anywhere() {
            let answer = "pending"
            TolvaModal.showDialog(column, { title: "Leave?", confirmLabel: "Leave", cancelLabel: "Stay" })
                .then(r => { answer = r })
            tryVerify(() => findByName(scene.Window.contentItem, "confirmButton") !== null, 5000, "the dialog is shown")
            compare(answer, "pending", "no answer before the learner gives one")
            // The back key dismisses it: no answer.
            keyClick(Qt.Key_Escape)
            tryVerify(() => answer === null)
        }

        // An open sheet has the keyboard (a screen reader says it), its first control first;
        // the control that opened it gets it back.
        function test_sheet_takes_the_keyboard_and_gives_it_back() {
            const opener = createTemporaryObject(pageButtonComponent, scene, {action: () => {}})
            scene.forceActiveFocus()
            opener.forceActiveFocus(Qt.TabFocusReason)
            verify(opener.activeFocus)
            const sheet = createTemporaryObject(closableSheetComponent, scene)
            sheet.show()
            tryCompare(sheet, "opened", true)
            const focused = scene.Window.activeFocusItem
            let inCross = false
            for (let p = focused; p; p = p.parent)
                inCross = inCross || p.objectName === "sheetCross"
            verify(inCross, "the cross has the keyboard, not " + focused)
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "visible", false)
            tryVerify(() => opener.activeFocus, 5000, "the opener has the keyboard again")
        }

        function test_sheet_closes_with_a_value_or_none() {
            const sheet = createTemporaryObject(sheetComponent, scene)
            let answer = "pending"
            sheet.show().then(r => { answer = r })
            tryCompare(sheet, "opened", true)
            verify(sheet.height <= scene.height * 0.85)
            sheet.closeWith("B1")
            tryVerify(() => answer === "B1")

            answer = "pending"
            sheet.show().then(r => { answer = r })
            tryCompare(sheet, "opened", true)
            mouseClick(scene, 5, 5)
            tryVerify(() => answer === null)
        }

        // Screens bind their components (pragma ComponentBehavior: Bound); a sheet shows them.
        function test_sheet_shows_a_bound_component() {
            const opener = createTemporaryObject(Qt.createComponent(Qt.resolvedUrl("design_kit/BoundSheetOpener.qml")), scene)
            verify(opener !== null)
            let answer = "pending"
            opener.open().then(r => { answer = r })
            tryVerify(() => findByName(scene.Window.contentItem, "boundSheetText") !== null, 5000, "the sheet shows its child")
            const text = findByName(scene.Window.contentItem, "boundSheetText")
            compare(text.text, "from the opener")
            verify(text.width > 0, "the child takes the sheet's width")
            keyClick(Qt.Key_Escape)
            tryVerify(() => answer === null)
        }

        // A list of a screen that binds its components shows the header and the footer of that
        // file, with the file's values, before and after its rows.
        function test_list_shows_a_bound_header_and_footer() {
            const page = createTemporaryObject(Qt.createComponent(Qt.resolvedUrl("design_kit/BoundHeaderList.qml")), scene)
            verify(page !== null)
            tryVerify(() => page.list !== null && page.list.headerItem !== null && page.list.footerItem !== null)
            const list = page.list
            const header = list.headerItem.item
            const footer = list.footerItem.item
            verify(header !== null, "the header is made")
            verify(footer !== null, "the footer is made")
            compare(header.text, "header from the page")
            compare(footer.text, "footer from the page")
            compare(list.headerItem.height, 30)
            compare(list.footerItem.height, 40)
            waitForItemPolished(list)
            const first = findByName(list, "row_0")
            const last = findByName(list, "row_2")
            compare(list.headerItem.y + 30, first.y)
            compare(list.footerItem.y, last.y + last.height)

            page.said = "again"
            compare(header.text, "header again")
            compare(footer.text, "footer again")
            // A footer follows the rows as they change.
            page.rows = 5
            waitForItemPolished(list)
            const fifth = findByName(list, "row_4")
            compare(list.footerItem.y, fifth.y + fifth.height)
        }

        // A tap on a control of a sheet or dialog ends there: the page's button under it is not
        // tapped too; a sheet that is closing takes no more taps, and nothing under it does.
        function test_a_tap_ends_on_the_popup_it_lands_on_data() {
            return [
                { tag: "sheet's cross", popup: "sheet", control: "sheetCross", closes: true },
                { tag: "sheet's button", popup: "sheet", control: "sheetButton", closes: false },
                { tag: "dialog's icon", popup: "dialog", control: "dialogIcon", closes: false },
                { tag: "dialog's button", popup: "dialog", control: "confirmButton", closes: true },
            ]
        }
        function test_a_tap_ends_on_the_popup_it_lands_on(data) {
            let pageTaps = 0
            const page = createTemporaryObject(pageButtonComponent, scene, { action: function() { pageTaps++ } })
            const popup = data.popup === "sheet" ? createTemporaryObject(closableSheetComponent, scene)
                                                 : createTemporaryObject(dialogWithIconComponent, scene)
            let answers = 0
            let answer = "pending"
            popup.show().then(r => { answers++; answer = r })
            tryCompare(popup, "opened", true)
            const control = findByName(popup.contentItem, data.control)
            const at = control.mapToItem(scene, control.width / 2, control.height / 2)
            mouseClick(scene, at.x, at.y)
            compare(pageTaps, 0, "the page's button under the popup")
            if (data.control === "sheetCross")
                compare(popup.crossTaps, 1)
            if (data.control === "sheetButton")
                compare(popup.buttonTaps, 1)
            if (data.control === "dialogIcon")
                compare(popup.iconTaps, 1)
            if (!data.closes) {
                if (data.popup === "sheet")
                    popup.closeWith(null)
                else
                    popup._finish(null)
            } else if (data.popup === "sheet") {
                verify(popup.visible, "still fading out")
                mouseClick(scene, at.x, at.y)
                compare(popup.crossTaps, 1, "a closing sheet takes no more taps")
                compare(pageTaps, 0, "nor does the page under it")
                popup.closeWith("late")
            }
            tryCompare(popup, "visible", false)
            tryCompare(popup, "opened", false)
            wait(0)
            compare(answers, 1)
            compare(answer, data.control === "confirmButton" ? true : null, "the first answer holds")
            // Once it is gone, the same place taps the page.
            mouseClick(scene, at.x, at.y)
            compare(pageTaps, 1)
        }

        // Dragging the sheet down by its grabber dismisses it: the surface that ends taps lets a
        // drag through.
        function test_sheet_is_dragged_away() {
            const sheet = createTemporaryObject(sheetComponent, scene)
            let answer = "pending"
            sheet.show().then(r => { answer = r })
            tryCompare(sheet, "opened", true)
            const grabber = sheet.contentItem.mapToItem(scene, sheet.width / 2, 8)
            mouseDrag(scene, grabber.x, grabber.y, 0, sheet.height * 0.6, Qt.LeftButton, Qt.NoModifier, 20)
            tryVerify(() => answer === null)
        }

        function test_text_field_reports_edits() {
            const field = createTemporaryQmlObject("import Tolva; TolvaTextField { label: \"Word\" }", scene)
            const edited = signalSpy.createObject(field, { target: field, signalName: "edited" })
            field.input.forceActiveFocus()
            keyClick(Qt.Key_A)
            compare(edited.count, 1)
            compare(edited.signalArguments[0][0], "a")
            compare(field.text, "a")
        }

        function test_tracked_error_view_acts_through_its_button() {
            const view = createTemporaryQmlObject(
                "import Tolva; TrackedErrorView { width: 390; height: 400; screen: \"home\"; "
                + "message: \"Failed\"; actionLabel: \"Retry now\" }", scene)
            compare(view.tracker.screen, "home")
            const action = signalSpy.createObject(view, { target: view, signalName: "action" })
            const button = findByName(view, "retryButton")
            compare(button.shownLabel, "RETRY NOW")
            mouseClick(button)
            compare(action.count, 1)
        }

        function test_coach_fades_only_on_a_new_message() {
            const coach = createTemporaryQmlObject("import Tolva; TolvaCoach { message: \"Hello\" }", scene)
            const message = findByName(coach, "coachMessage")
            compare(message.opacity, 1)
            coach.message = "Hello"
            compare(message.opacity, 1)
            coach.message = "Next card"
            compare(message.text, "Next card")
            verify(message.opacity < 1)
            tryCompare(message, "opacity", 1)
        }

        Component {
            id: signalSpy
            SignalSpy {}
        }
    }
}
