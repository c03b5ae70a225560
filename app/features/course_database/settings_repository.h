#pragma once

// Typed access to a course database's settings: `variable` (synchronised) and `local_param`
// (this device only). No cache: every read is a query, every write a statement through the
// statement runner, so watchers of the table hear of it.

#include "features/course_database/app_database.h"
#include "core/state/provider_container.h"

#include <QString>

#include <memory>
#include <optional>

namespace tolva {

// Every settings key the system uses, in one place.
namespace settings_keys {
// variable
inline const QString level = QStringLiteral("Level");
inline const QString learningObjective = QStringLiteral("learningObjective");
inline const QString userEmail = QStringLiteral("userEmail");
inline const QString uid = QStringLiteral("uid");
inline const QString soundEffectsEnabled = QStringLiteral("soundEffectsEnabled");
inline const QString gameServicesEnabled = QStringLiteral("isGameServicesEnabled");
inline const QString localNotificationsActivated = QStringLiteral("isLocalNotificationsActivated");
inline const QString exampleOnFrontEnabled = QStringLiteral("isExampleOnFrontEnabled");
inline const QString darkModeEnabled = QStringLiteral("isDarkModeEnabled");
inline const QString imagesEnabled = QStringLiteral("isImagesEnabled");
inline const QString transcriptionEnabled = QStringLiteral("transcriptionEnabled");
inline const QString reverseLearningEnabled = QStringLiteral("reverseLearningEnabled");
inline const QString changeDirectionFromLevel = QStringLiteral("changeDirectionFromLevel");
inline const QString lastReviewDate = QStringLiteral("lastReviewDate");
inline const QString speechSpeed = QStringLiteral("speechSpeed");
inline const QString firstRunTime = QStringLiteral("FirstRunTime");
inline const QString totalAppUsages = QStringLiteral("TotalAppUsages");
inline const QString totalAppTime = QStringLiteral("TotalAppTime");
inline const QString currentLearningStreak = QStringLiteral("currentLearningStreak");
inline const QString learningStreakJokerDays = QStringLiteral("learningStreakJokerDays");
inline const QString wizardShown = QStringLiteral("wizard-shown");
inline const QString timeToSpendForDay = QStringLiteral("timeToSpendForDay");
// local_param
inline const QString currentLearningLang = QStringLiteral("current_learning_lang");
inline const QString uiLocale = QStringLiteral("ui_locale");
inline const QString contentUpdateLastCheck = QStringLiteral("content_update_last_check");
inline const QString contentExportDate = QStringLiteral("content_export_date");
inline const QString contentTranslation = QStringLiteral("content_translation");
inline const QString cardLinksCheckedBy = QStringLiteral("card_links_checked_by");
inline const QString userPassword = QStringLiteral("userPassword");
inline const QString authMethod = QStringLiteral("authMethod");
inline const QString learnOptionsSeen = QStringLiteral("learnOptionsSeen");
inline const QString reviewQuotaUsedAt = QStringLiteral("reviewQuotaUsedAt");
inline const QString learningResume = QStringLiteral("learningResume");
inline const QString maxCardsToReviewPerSession = QStringLiteral("max_nb_cards_to_review_per_session");
inline const QString playbackRate = QStringLiteral("playbackRate");
inline const QString playbackVolume = QStringLiteral("playbackVolume");
inline const QString deviceUuid = QStringLiteral("device_uuid");
inline const QString firstname = QStringLiteral("firstname");
inline const QString acceptTermsNewsletter = QStringLiteral("accept-terms-newsletter");
inline const QString fcmToken = QStringLiteral("FCM_TOKEN");
inline const QString fcmLangTopic = QStringLiteral("fcm_lang_topic");
inline const QString deeplinkFromPushNotif = QStringLiteral("deeplink_from_push_notif");
inline const QString appInstallDate = QStringLiteral("app_install_date");
inline const QString evergreenSeenPrefix = QStringLiteral("evergreen_seen_");
} // namespace settings_keys

class SettingsRepository {
public:
    explicit SettingsRepository(AppDatabasePtr db);

    const AppDatabasePtr &database() const { return _db; }

    QCoro::Task<std::optional<QString>> getVariable(QString name) const;
    // Runs nothing when the value is already stored.
    QCoro::Task<void> setVariable(QString name, QString value) const;
    QCoro::Task<void> setVariableBool(QString name, bool value) const;
    QCoro::Task<std::optional<QString>> localParam(QString name) const;
    QCoro::Task<void> setLocalParam(QString name, QString value) const;
    QCoro::Task<void> removeLocalParam(QString name) const;

    // The objective that corrects card levels: "travel" when none is stored.
    QCoro::Task<QString> learningObjective() const;
    // The objective the learner chose; none when nothing (or the empty text) is stored, so that
    // no screen shows a choice that was never made.
    QCoro::Task<std::optional<QString>> chosenLearningObjective() const;
    QCoro::Task<int> level() const;
    QCoro::Task<void> setLevel(int level) const;
    QCoro::Task<bool> soundEffectsEnabled() const;
    QCoro::Task<bool> gameServicesEnabled() const;
    QCoro::Task<bool> localNotificationsActivated() const;
    QCoro::Task<bool> exampleOnFrontEnabled() const;
    QCoro::Task<bool> transcriptionEnabled() const;
    QCoro::Task<bool> darkModeEnabled() const;
    QCoro::Task<bool> imagesEnabled() const;
    QCoro::Task<std::optional<QString>> uid() const;
    QCoro::Task<std::optional<QString>> currentLearningLanguage() const;
    QCoro::Task<std::optional<QString>> uiLanguage() const;

private:
    // true / false exactly; none for no row, NULL or any other text.
    QCoro::Task<std::optional<bool>> getBool(QString name) const;
    QCoro::Task<bool> boolOr(QString name, bool fallback) const;

    AppDatabasePtr _db;
};

using SettingsRepositoryPtr = std::shared_ptr<SettingsRepository>;

// Rebuilt whenever the open database changes.
extern const Provider<SettingsRepositoryPtr> settingsRepositoryProvider;

} // namespace tolva
