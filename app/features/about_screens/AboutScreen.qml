pragma ComponentBehavior: Bound
import QtQuick
import Tolva.Screens

// "/settings/about": the product, its links, the credits, the legal pages and the version
// line, whose taps unlock the administration tile for the rest of the run.
Item {
    id: root
    objectName: "aboutScreen"
    property var page: ({})
    property string pageKey
    property alias model: about
    readonly property var theme: TolvaTheme.current

    AboutScreenModel { id: about }
    NavigationIntent { id: navigation }

    Rectangle { anchors.fill: parent; color: root.theme.page }

    TolvaAppBar {
        id: bar
        title: Messages.texts.about
        showBack: true
        onBack: navigation.back()
    }

    // A text row that reacts to a tap.
    component LinkRow: TolvaTappable {
        id: row
        property string text
        signal tapped()
        onActivated: row.tapped()
        Accessible.role: Accessible.Link
        Accessible.name: row.text
        ringRadius: 12
        width: parent ? parent.width : 0
        height: Math.max(48, label.implicitHeight + 24)
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: root.theme.onSurface
            opacity: row.pressed ? 0.08 : 0
        }
        TolvaText {
            id: label
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: chevron.left
            anchors.verticalCenter: parent.verticalCenter
            textStyle: root.theme.titleMedium
            // The kit's link colour: the teal reads poorly on the light page.
            color: root.theme.textButtonForeground
            text: row.text
        }
        TolvaIcon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            asset: TolvaIcons.chevronForward
            size: 20
            color: root.theme.onSurfaceVariant
        }
    }

    component PillButton: TolvaTappable {
        id: pill
        property string text
        signal tapped()
        onActivated: pill.tapped()
        Accessible.name: pill.text
        width: parent ? parent.width : 0
        height: 49
        // Round the pill's outline.
        ringRadius: height / 2 + ringGap + 2
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: pill.pressed ? root.theme.surfaceContainerHighest : "transparent"
            border.color: root.theme.outline
            border.width: 1
        }
        TolvaText {
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            textStyle: root.theme.labelLarge
            color: root.theme.onSurface
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            text: pill.text
        }
    }

    component SectionTitle: TolvaText {
        width: parent ? parent.width : 0
        topPadding: 12
        textStyle: root.theme.titleLarge
        color: root.theme.onSurface
    }

    component Intro: TolvaText {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignHCenter
        textStyle: root.theme.bodyMedium
        color: root.theme.onSurfaceVariant
    }

    Flickable {
        id: flick
        objectName: "aboutList"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            x: Math.max(20, (flick.width - 600) / 2)
            y: 24
            width: Math.min(600, flick.width - 40)
            spacing: 16

            // The logo's wordmark is dark: on a dark page it sits on a light plate.
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: logo.width + 32
                height: logo.height + 20
                radius: 16
                color: root.theme.pictureBackdrop
                TolvaLogo {
                    id: logo
                    anchors.centerIn: parent
                    size: 44
                }
            }

            LinkRow {
                objectName: "aboutOnline"
                text: Messages.texts.productOnlineName
                onTapped: about.openOnline()
            }

            Intro { text: Messages.texts.aboutContactIntro }
            TolvaButton {
                objectName: "aboutContact"
                anchors.horizontalCenter: parent.horizontalCenter
                label: Messages.texts.contactButton
                action: function() { about.contact() }
            }

            Intro { text: Messages.texts.aboutRateIntro }
            TolvaButton {
                objectName: "aboutRate"
                anchors.horizontalCenter: parent.horizontalCenter
                label: Messages.texts.rateApp
                variant: TolvaButtonVariant.Brand
                action: function() { about.rateApp() }
            }

            Intro { text: Messages.texts.aboutShareIntro }
            TolvaButton {
                objectName: "aboutShare"
                anchors.horizontalCenter: parent.horizontalCenter
                label: Messages.texts.shareEmailTitle
                variant: TolvaButtonVariant.Outlined
                action: function() { about.share() }
            }

            TolvaButton {
                objectName: "aboutNewsletter"
                anchors.horizontalCenter: parent.horizontalCenter
                label: Messages.texts.aboutNewsletterCta
                variant: TolvaButtonVariant.Text
                action: function() { about.openLink("website") }
            }

            Column {
                width: parent.width
                spacing: 10
                PillButton { objectName: "aboutWebsite"; text: Messages.texts.aboutVisitWebsite; onTapped: about.openLink("website") }
                PillButton { objectName: "aboutMicroblog"; text: Messages.texts.aboutFollowTwitter; onTapped: about.openLink("microblog") }
                PillButton { objectName: "aboutSocial"; text: Messages.texts.aboutLikeFacebook; onTapped: about.openLink("social") }
                PillButton { objectName: "aboutVideo"; text: Messages.texts.aboutYoutubeCta; onTapped: about.openLink("video") }
            }

            SectionTitle { text: Messages.texts.aboutCreditsTitle }
            Repeater {
                model: about.credits
                delegate: Column {
                    id: credit
                    required property var modelData
                    width: column.width
                    spacing: 4
                    TolvaText {
                        width: parent.width
                        textStyle: root.theme.titleSmall
                        color: root.theme.onSurface
                        text: credit.modelData.title
                    }
                    TolvaText {
                        width: parent.width
                        textStyle: root.theme.bodyMedium
                        color: root.theme.onSurfaceVariant
                        // The kit's texts set their line height in pixels.
                        lineHeight: Math.round(pixelSize * 1.5)
                        text: credit.modelData.lines
                    }
                }
            }

            SectionTitle { text: Messages.texts.aboutLegalTitle }
            LinkRow { objectName: "aboutTerms"; text: Messages.texts.aboutLegalTerms; onTapped: about.openLink("terms") }
            LinkRow { objectName: "aboutPrivacy"; text: Messages.texts.aboutLegalPrivacy; onTapped: about.openLink("privacy") }

            Column {
                objectName: "aboutVersion"
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 12
                spacing: 4
                TolvaText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    textStyle: root.theme.titleMedium
                    color: root.theme.onSurface
                    text: "Quendrel"
                }
                TolvaText {
                    objectName: "aboutVersionLine"
                    anchors.horizontalCenter: parent.horizontalCenter
                    textStyle: root.theme.bodySmall
                    color: root.theme.onSurfaceVariant
                    text: about.versionLine
                }
                TapHandler { onTapped: about.tapVersion() }
            }

            TolvaShadowBox {
                objectName: "aboutAdminTile"
                visible: about.adminUnlocked
                width: parent.width
                height: 64
                radius: 16
                color: adminTap.pressed ? root.theme.surfaceContainerHighest : root.theme.cardColor
                shadowColor: root.theme.cardShadow
                TolvaIcon {
                    id: adminIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    asset: "qrc:/assets/icons/settings.svg"
                    size: 24
                    color: root.theme.accentText
                }
                TolvaText {
                    anchors.left: adminIcon.right
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: root.theme.titleMedium
                    color: root.theme.onSurface
                    text: "Réglages admin"
                }
                TolvaIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    asset: TolvaIcons.chevronForward
                    size: 20
                    color: root.theme.onSurfaceVariant
                }
                TapHandler { id: adminTap; onTapped: about.openAdmin() }
            }
        }
    }
}
