#pragma once

// The build's configuration: one constant record compiled into the application.
// The vendor keys below are client identifiers of outside services: they stay in this record
// and are never logged.

#include "features/product/course.h"

#include <QString>

namespace tolva {

struct AppConfig {
    QString environment = QStringLiteral("prod");
    QString defaultTargetLanguage = QStringLiteral("en");
    QString defaultSpecialization = QString();
    bool liteEdition = true;
    QString shippedContentTranslation = QStringLiteral("fr");
    bool gameCenterEnabled = true;
    bool syncEnabled = true;
    bool webPlatformsEnabled = true;
    QString attributionDevKey = QStringLiteral("Xr7Bq2Mv9Tz4Lp8Nw3Kd6H");
    QString storeAppId = QStringLiteral("684213907");
    QString productAnalyticsKey = QStringLiteral("Tq4Wm8Rz2Lx6Vb9Nc3Hd7Jf1Kg5Pp0Ss8Yt2Ua6Ee4Ii9OoZ");
    QString cohortName = QStringLiteral("early_access_2026_09");
    QString cohortDate = QStringLiteral("2026-10-07");
    QString supportChatWebsiteId = QStringLiteral("5c1e9a72-0b4d-4f38-a6e1-d27c90b3f845");
    QString legacyAppVersion = QStringLiteral("11.17");
    int buildNumber = 36;
    QString version = QStringLiteral("12.1.1");
    // Version of the shipped course content, shown with the version line.
    int contentVersion = 3;
    // The maker's object stores of card media (no authentication): sounds under
    // "<base>/<course code>/data/assets/sounds/...", pictures under "<base>raw/<id>/mobile.jpg".
    QString cardSoundBaseUrl = QStringLiteral("https://media.quendrel.com/courses");
    QString cardImageBaseUrl = QStringLiteral("https://images.quendrel.com/cards/");
    // The maker's synchronisation server (sync exchange, account data, the learner's courses)
    // and the utility server (newsletter).
    QString syncServerUrl = QStringLiteral("https://sync.quendrel.app");
    QString utilityServerUrl = QStringLiteral("https://utils.quendrel.app");
    // Sent instead of the e-mail when an outside sign-in gives none; the server then answers it.
    QString noEmailPlaceholder = QStringLiteral("no-email@users.quendrel.app");
    // The support chat and the help centre, shown in the application's web view.
    QString supportChatUrl = QStringLiteral("https://support.quendrel.app/chat");
    QString supportHelpdeskUrl = QStringLiteral("https://support.quendrel.app/help");
    // The maker's privacy policy, opened outside the application.
    QString privacyPolicyUrl = QStringLiteral("https://www.quendrel.app/privacy");

    // The web academy (lessons, courses and the conversation-practice page, one host) with its
    // sign-on service; the maker's page on the microblogging service.
    QString academyBaseUrl = QStringLiteral("https://academy.quendrel.app");
    QString makerMicroblogUrl = QStringLiteral("https://micro.quendrel.app/quendrel");

    // The maker's pages that the onboarding reminders point to, and this edition's target of
    // English learners.
    QString makerVideoChannelUrl = QStringLiteral("https://video.quendrel.app/@quendrel");
    QString makerVideoChannelFrUrl = QStringLiteral("https://video.quendrel.app/@quendrel-anglais");
    QString makerVideoChannelItUrl = QStringLiteral("https://video.quendrel.app/@quendrel-inglese");
    QString makerSocialPageUrl = QStringLiteral("https://social.quendrel.app/quendrel");
    QString makerPodcastUrl = QStringLiteral("https://podcast.quendrel.app/english");
    QString englishLearnersTarget = QStringLiteral("en_learners");

    static inline const QString editionSuffix = QStringLiteral("-lite");

    QString shippedContentAsset() const
    {
        return QStringLiteral("assets/content/tolva_content_") + shippedContentTranslation + QLatin1Char('_') +
               defaultTargetLanguage + QStringLiteral(".json");
    }
    QString syncTolvaVersion(const Course &course, const QString &platform) const
    {
        return legacyAppVersion + QStringLiteral(" (") + platform + QLatin1Char('-') + course.code() + editionSuffix +
               QLatin1Char(')');
    }
    QString syncAppName(const Course &course, bool withPrefix = false, const QString &prefix = {}) const
    {
        return QStringLiteral("tolva_") + (withPrefix ? prefix + QLatin1Char('_') : QString()) + course.code();
    }
    QString appVersion(const QString &text) const { return text + editionSuffix; }
    // Tag of this build in the bookkeeping of previous-progress imports.
    QString importBuildTag() const
    {
        return version + QLatin1Char('+') + QString::number(buildNumber) + QStringLiteral("/r2");
    }

    bool operator==(const AppConfig &) const = default;
};

} // namespace tolva
