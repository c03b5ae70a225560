import QtQuick
import Tolva.Screens

// The page of "/learn": one session in the route's mode. A spinner until the session runs in
// that mode; then the body of the mode for the current card (a new body for each card), or
// the end view. The back button asks before leaving an unfinished session (not in review).
Item {
    id: root
    objectName: "learnSessionScreen"
    // From the router: the page, whose args are {mode, fromStack}, and its key.
    property var page: ({})
    property string pageKey
    readonly property var args: page.args || ({})
    // The page's entrance transition is over.
    property bool routeSettled: true
    readonly property LearnSessionModel model: session
    // A screen reader names the page by it (RoutePage).
    readonly property string pageTitle: session.title
    // What Enter and Space act on: the card's main action, or the report's.
    readonly property Item mainAction: flashcardBody ? flashcardBody.mainAction : writingBody ? writingBody.mainAction
        : listenBody ? listenBody.mainAction : endView ? endView.mainAction : null
    // The body shown, by its kind.
    readonly property LearnFlashcardBody flashcardBody: bodyLoader.item as LearnFlashcardBody
    readonly property WritingBody writingBody: bodyLoader.item as WritingBody
    readonly property ListenRepeatBody listenBody: bodyLoader.item as ListenRepeatBody
    readonly property LearnSessionEndView endView: bodyLoader.item as LearnSessionEndView
    readonly property bool dark: TolvaTheme.current.isDark
    readonly property TolvaThemeData theme: TolvaTheme.current

    focus: true
    Keys.onBackPressed: event => { event.accepted = true; session.quit() }
    Keys.onEscapePressed: event => { event.accepted = true; session.quit() }
    // Typed keys go to the card's exercise (a desktop's keyboard).
    Keys.onPressed: event => {
        if (root.flashcardBody ? root.flashcardBody.typeKey(event.key, event.text)
                : root.writingBody ? root.writingBody.typeKey(event.key, event.text) : false)
            event.accepted = true
    }

    LearnSessionModel {
        id: session
        mode: root.args.mode || "learnNewCards"
        fromStack: root.args.fromStack === true
        onConfirmQuitRequested: (title, content, confirmLabel, cancelLabel, question) => {
            const answering = TolvaModal.showDialog(root, {title: title, content: content,
                                                           confirmLabel: confirmLabel, cancelLabel: cancelLabel,
                                                           cancelByDefault: true})
            if (answering)
                answering.then(answer => session.answerQuit(answer, question))
            else
                session.answerQuit(false, question) // no dialog could be shown: nothing may wait for it
        }
        onStateChanged: root.syncBody()
    }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    LearnDecoBackground {
        anchors.fill: parent
        visible: root.routeSettled && session.ready && !session.showsEnd
    }

    // A round action of the bar: an icon that a tap, Space or Enter acts on.
    component BarAction: TolvaTappable {
        id: barAction
        property string label
        property url asset
        width: 48; height: 48
        anchors.verticalCenter: parent.verticalCenter
        activeFocusOnTab: true
        Accessible.name: barAction.label
        ringRadius: width / 2
        ringGap: -2
        onActivated: TolvaHaptics.select()
        TolvaIcon { anchors.centerIn: parent; size: 24; asset: barAction.asset; color: TolvaTheme.current.onSurface }
    }

    // App bar: back, the title with the cards left, the step's help. The title takes a second
    // line rather than lose the count (large text sizes).
    Item {
        id: appBar
        width: parent.width
        height: Math.max(56, learnTitle.implicitHeight + 12)
        BarAction {
            objectName: "learnBackButton"
            x: 4
            readonly property bool backControl: true
            label: Messages.texts.navigateBack
            asset: "qrc:/assets/icons/arrow_back.svg"
            onActivated: session.quit()
        }
        TolvaText {
            id: learnTitle
            objectName: "learnTitle"
            anchors.centerIn: parent
            width: parent.width - 2 * 56
            horizontalAlignment: Text.AlignHCenter
            textStyle: root.theme.titleLarge
            color: root.theme.onSurface
            maximumLineCount: 2
            elide: Text.ElideRight
            text: session.title
        }
        BarAction {
            objectName: "learnHelpButton"
            anchors.right: parent.right
            anchors.rightMargin: 4
            label: Messages.texts.help
            asset: "qrc:/assets/icons/help.svg"
            onActivated: session.openHelp()
        }
    }

    Item {
        id: content
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        // On wide windows the cards keep a phone's proportions.
        width: Math.min(parent.width, 600)

        TolvaSpinner {
            anchors.centerIn: parent
            visible: !session.ready
            size: 40
        }
        Loader {
            id: bodyLoader
            objectName: "learnBody"
            anchors.fill: parent
            active: false
        }
    }

    // The card's notices (a recording that cannot start, ...).
    Connections {
        target: root.flashcardBody ? root.flashcardBody.model : root.writingBody ? root.writingBody.model
              : root.listenBody ? root.listenBody.model : null
        function onNoticeRequested(text) { notice.show(text, 4000) }
    }
    TolvaSnackBar { id: notice; objectName: "learnNotice" }

    // A flashcard whose answer could not be given is made again.
    Connections {
        target: root.flashcardBody ? root.flashcardBody.model : null
        function onAnswerFailed() { root.shownKey = ""; root.syncBody() }
    }

    // The body shown: a fresh one for each card (its key changes with every answer); the end
    // view once the session is over, until a new session's card arrives.
    property string shownKey: ""
    function syncBody() {
        const key = !session.ready ? "" : session.showsEnd ? "end" : session.presentationKey
        if (key === shownKey)
            return
        shownKey = key
        bodyLoader.active = false
        if (key === "")
            return
        // Its file and bindings to the session, given as the body is made (a file rather than
        // a component of this one: the Loader makes no bound component).
        const category = () => session.categoryName
        const reversed = () => session.reversed
        const mode = () => session.mode
        if (key === "end")
            bodyLoader.setSource(Qt.resolvedUrl("LearnSessionEndView.qml"), {mode: Qt.binding(mode)})
        else if (session.body === "writing")
            bodyLoader.setSource(Qt.resolvedUrl("WritingBody.qml"), {categoryName: Qt.binding(category), reversed: Qt.binding(reversed)})
        else if (session.body === "listen")
            bodyLoader.setSource(Qt.resolvedUrl("ListenRepeatBody.qml"), {categoryName: Qt.binding(category), reversed: Qt.binding(reversed),
                                                                           sessionTitle: Qt.binding(() => session.title)})
        else
            bodyLoader.setSource(Qt.resolvedUrl("LearnFlashcardBody.qml"), {mode: Qt.binding(mode), categoryName: Qt.binding(category),
                                                                           reversed: Qt.binding(reversed)})
        bodyLoader.active = true
        // A Loader, not a TolvaSlot: its item's context goes with it, so the bindings of the
        // body's own slots stop before the body's models go.
        // The keys go to the card's main action (Enter and Space turn it), with a ring when the
        // keyboard is in use, or to the page, whatever was tapped before.
        const main = mainAction
        if (main)
            main.forceActiveFocus(TolvaKeyboard.focusReason)
        else
            root.forceActiveFocus()
    }
    Component.onCompleted: syncBody()
}
