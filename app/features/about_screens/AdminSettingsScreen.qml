pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// "/settings/admin": the build, the start-up diagnostics and the maintenance tools. The texts
// are French and shown as they stand.
Item {
    id: root
    objectName: "adminSettingsScreen"
    property var page: ({})
    property string pageKey
    property alias model: admin
    readonly property var theme: TolvaTheme.current

    AdminSettingsModel {
        id: admin
        onNotice: function(text, ms) { snack.show(text, ms) }
    }
    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: "Admin Settings"
        showBack: true
        onBack: navigation.back()
    }

    component Card: TolvaShadowBox {
        id: card
        default property alias content: body.data
        property string title
        width: parent ? parent.width : 0
        height: body.height + 24
        radius: 16
        color: root.theme.cardColor
        shadowColor: root.theme.cardShadow
        Column {
            id: body
            x: 0
            y: 12
            width: parent.width
            spacing: 4
            TolvaText {
                visible: text !== ""
                x: 16
                width: parent.width - 32
                textStyle: root.theme.titleMedium
                color: root.theme.onSurface
                text: card.title
            }
        }
    }

    component Tool: TolvaTappable {
        id: tool
        property string title
        property string subtitle
        property url icon
        property bool switchable: false
        property bool checked: false
        signal tapped()
        onActivated: tool.tapped()
        Accessible.role: tool.switchable ? Accessible.CheckBox : Accessible.Button
        Accessible.name: TolvaMarkup.spokenList([tool.title, tool.subtitle])
        Accessible.checked: tool.switchable && tool.checked
        ringRadius: 12
        width: parent ? parent.width : 0
        height: Math.max(64, texts.implicitHeight + 20)
        Rectangle {
            anchors.fill: parent
            color: root.theme.onSurface
            opacity: tool.pressed ? 0.08 : 0
        }
        TolvaIcon {
            id: toolIcon
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            asset: tool.icon
            size: 24
            color: root.theme.accentText
        }
        Column {
            id: texts
            anchors.left: toolIcon.right
            anchors.leftMargin: 16
            anchors.right: toggle.visible ? toggle.left : parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            TolvaText { Accessible.ignored: true; width: parent.width; textStyle: root.theme.bodyLarge; color: root.theme.onSurface; text: tool.title }
            TolvaText { Accessible.ignored: true; width: parent.width; textStyle: root.theme.bodySmall; color: root.theme.onSurfaceVariant; text: tool.subtitle }
        }
        PrefSwitchTrack {
            id: toggle
            objectName: tool.objectName + "Switch"
            visible: tool.switchable
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            checked: tool.checked
        }
    }

    Flickable {
        id: flick
        objectName: "adminList"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: Math.max(16, (flick.width - 640) / 2)
            y: 16
            width: Math.min(640, flick.width - 32)
            spacing: 12

            Card {
                objectName: "adminBuild"
                title: "Build"
                Repeater {
                    model: admin.buildLines
                    delegate: TolvaText {
                        required property string modelData
                        x: 16
                        width: parent.width - 32
                        textStyle: root.theme.bodyMedium
                        color: root.theme.onSurfaceVariant
                        text: modelData
                    }
                }
            }

            Card {
                title: "Diagnostic de démarrage"
                TextEdit {
                    objectName: "adminDiagnostics"
                    x: 16
                    width: parent.width - 32
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font.family: "monospace"
                    font.pixelSize: 12
                    color: root.theme.onSurfaceVariant
                    text: admin.diagnostics
                }
            }

            Card {
                Tool {
                    objectName: "adminReplayWizard"
                    icon: "qrc:/assets/icons/replay.svg"
                    title: "Relancer l'assistant d'apprentissage"
                    subtitle: "Réinitialise wizard-shown : l’onboarding se relance."
                    onTapped: admin.replayWizard()
                }
                Tool {
                    objectName: "adminUnlockBonus"
                    icon: "qrc:/assets/icons/lock_open.svg"
                    title: "Débloquer tous les bonus"
                    subtitle: "Temporaire (jusqu’au redémarrage) : lève le verrou des bonus sans écrire dans la progression."
                    switchable: true
                    checked: admin.bonusUnlocked
                    onTapped: admin.setBonusUnlocked(!admin.bonusUnlocked)
                }
                Tool {
                    objectName: "adminTestNotifications"
                    icon: "qrc:/assets/icons/pending.svg"
                    title: "Tester les notifications"
                    subtitle: "Reprogramme tout en accéléré (déclenchements espacés de 15 s) — testCoef Cordova."
                    onTapped: admin.testNotifications()
                }
                Tool {
                    objectName: "adminPushToken"
                    icon: "qrc:/assets/icons/edit.svg"
                    title: "Token FCM (copier)"
                    subtitle: "Copie le token push dans le presse-papier pour pousser depuis la console Firebase."
                    onTapped: admin.copyPushToken()
                }
                Tool {
                    objectName: "adminSimulatePush"
                    icon: "qrc:/assets/icons/play.svg"
                    title: "Simuler un push (notif locale 5 s)"
                    subtitle: "Programme une notification dans 5 s — passe l’app en arrière-plan pour la voir tomber."
                    onTapped: admin.simulatePush()
                }
            }

            Card {
                Tool {
                    objectName: "adminForceSync"
                    icon: "qrc:/assets/icons/replay.svg"
                    title: "Forcer une synchronisation"
                    subtitle: "Push/pull immédiat avec le compte mémorisé."
                    onTapped: admin.forceSync()
                }
                Tool {
                    objectName: "adminForgetAccount"
                    icon: "qrc:/assets/icons/block.svg"
                    title: "Se déconnecter"
                    subtitle: "Oublie le compte (email + mot de passe) sans toucher à la progression. Re-test login/restore."
                    onTapped: admin.forgetAccount()
                }
            }

            Card {
                Tool {
                    objectName: "adminReloadContent"
                    icon: "qrc:/assets/icons/folder.svg"
                    title: "Recharger le contenu (S3)"
                    subtitle: "Re-télécharge et ré-importe le contenu de la langue courante (reloadDB/reloadPacks). Garde la progression."
                    onTapped: admin.reloadContent()
                }
                Tool {
                    objectName: "adminClearImages"
                    icon: "qrc:/assets/icons/close.svg"
                    title: "Vider le cache images"
                    subtitle: "Purge le cache mémoire + disque des images (clearImageCache). Elles se re-téléchargeront."
                    onTapped: admin.clearImageCache()
                }
            }
        }
    }

    TolvaSnackBar { id: snack; objectName: "adminSnack" }
}
