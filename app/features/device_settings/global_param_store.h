#pragma once

// Device-wide settings, kept in the keychain so that they do not depend on the open course
// database and survive a reinstallation. Clearing writes the empty text; items are never
// deleted here.

#include "features/product/course.h"
#include "core/state/provider_container.h"
#include "core/storage/keychain.h"
#include "features/device_settings/privacy_choice.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

class GlobalParamStore {
public:
    using OfferedCourse = std::function<bool(const Course &)>;

    GlobalParamStore(std::shared_ptr<Keychain> kv, OfferedCourse isOffered);

    // Interface language.
    QCoro::Task<std::optional<QString>> uiLanguage() const;
    QCoro::Task<void> setUiLanguage(QString code) const;
    QCoro::Task<void> clearUiLanguage() const;
    QCoro::Task<std::vector<std::pair<QString, QString>>> uiByTarget() const;
    QCoro::Task<std::optional<QString>> uiForTarget(QString target) const;
    QCoro::Task<void> setUiForTarget(QString target, QString ui) const;

    // Current course.
    QCoro::Task<std::optional<QString>> currentLearningLanguage() const;
    QCoro::Task<void> setCurrentLearningLanguage(QString code) const;
    QCoro::Task<std::optional<Course>> currentCourse() const;
    QCoro::Task<void> setCurrentCourse(Course course) const;

    // Account.
    QCoro::Task<std::optional<QString>> accountEmail() const;
    QCoro::Task<bool> hasAccountEmailEntry() const;
    // The raw item: none when absent, empty after an explicit sign-out.
    QCoro::Task<std::optional<QString>> accountEmailEntry() const;
    QCoro::Task<void> setAccountEmail(QString email) const;
    QCoro::Task<void> clearAccountEmail() const;

    QCoro::Task<bool> onboardingDone() const;
    QCoro::Task<void> markOnboardingDone() const;
    QCoro::Task<void> armFirstSessionEvent() const;
    QCoro::Task<bool> takeFirstSessionEvent() const;

    QCoro::Task<std::optional<QDateTime>> installFirstRunAt() const;
    QCoro::Task<void> setInstallFirstRunAt(QDateTime time) const;
    QCoro::Task<std::optional<QString>> reviewPromptState() const;
    QCoro::Task<void> setReviewPromptState(QString text) const;
    QCoro::Task<std::optional<QDateTime>> reviewSupportOpenedAt() const;
    QCoro::Task<void> setReviewSupportOpenedAt(QDateTime time) const;
    QCoro::Task<std::optional<QDateTime>> reviewErrorAt() const;
    QCoro::Task<void> setReviewErrorAt(QDateTime time) const;

    QCoro::Task<bool> tutorialSeen(QString id) const;
    QCoro::Task<void> markTutorialSeen(QString id) const;
    QCoro::Task<void> resetTutorials() const;
    QCoro::Task<bool> markWebviewLocale(QString locale) const;
    QCoro::Task<bool> specializedNoticeSeen(QString id) const;
    QCoro::Task<void> markSpecializedNoticeSeen(QString id) const;

    QCoro::Task<std::optional<PrivacyChoice>> privacyChoice() const;
    QCoro::Task<void> setPrivacyChoice(PrivacyChoice choice) const;
    QCoro::Task<std::optional<double>> textScale() const;
    QCoro::Task<void> setTextScale(double value) const;

    QCoro::Task<std::optional<QString>> cordovaAppVersion() const;
    QCoro::Task<void> setCordovaAppVersion(QString text) const;
    QCoro::Task<std::optional<QString>> legacyLocalStorageState() const;
    QCoro::Task<void> setLegacyLocalStorageState(QString text) const;
    QCoro::Task<std::optional<QString>> pendingLegacyMigration() const;
    QCoro::Task<void> setPendingLegacyMigration(QString text) const;
    QCoro::Task<void> clearPendingLegacyMigration() const;
    QCoro::Task<void> setLegacyImportOutcome(QString fileBaseName, QString outcome) const;
    static QString legacyImportKey(const QString &fileBaseName);

    // Direct access for the few readers that read a key themselves.
    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<void> write(QString key, QString value) const;

    const OfferedCourse &isOffered() const { return _isOffered; }
    const std::shared_ptr<Keychain> &kv() const { return _kv; }

private:
    QCoro::Task<std::optional<QDateTime>> readTime(QString key) const;
    QCoro::Task<void> writeTime(QString key, QDateTime time) const;
    QCoro::Task<bool> inSet(QString key, QChar separator, QString id) const;
    QCoro::Task<void> addToSet(QString key, QChar separator, QString id) const;

    std::shared_ptr<Keychain> _kv;
    OfferedCourse _isOffered;
};

// When an interface language is stored and the target has no entry yet, remembers it for the
// target.
QCoro::Task<void> seedUiForTargetFromExplicit(const GlobalParamStore &store, QString target);

extern const Provider<std::shared_ptr<GlobalParamStore>> globalParamStoreProvider;

} // namespace tolva
