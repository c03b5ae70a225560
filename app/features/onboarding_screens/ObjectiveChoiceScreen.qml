pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// The objective choice page ("/objective"): the coach's question and the objective rows, the
// stored one highlighted; a tap closes the page with whether the objective changed.
Item {
    id: root
    objectName: "objectiveChoiceScreen"
    property var page: ({})
    property string pageKey
    property alias model: choice
    readonly property TolvaThemeData theme: TolvaTheme.current

    ObjectiveChoiceModel {
        id: choice
        onCloseRequested: function(changed) { navigation.back(changed) }
    }
    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }
    TolvaAppBar {
        id: bar
        title: Messages.texts.objectiveTitle
        showBack: true
        onBack: navigation.back()
    }
    OnboardingPage {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        TolvaCoach { message: choice.question; avatarAsset: choice.coach }
        Repeater {
            model: choice.rows
            delegate: OnboardingChoiceRow {
                id: choiceRow
                // The roles by the model object: a role named "icon" would hide the button's own.
                required property var model
                required property int index
                objectName: "objectiveChoice_" + choiceRow.model.key
                iconAsset: choiceRow.model.icon
                label: choiceRow.model.label
                current: choiceRow.model.current
                enabled: choice.ready
                onClicked: choice.choose(choiceRow.index)
            }
        }
    }
}
