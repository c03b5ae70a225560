#pragma once

// Recovery of the previous web application's storage, in two stages: `start` before the course
// database opens (device-wide values), `finish` after it (account, onboarding, sound speed).
// Attempts are counted in the device-wide settings; the recovery ends for good after success,
// after finding nothing or after the third failure, and leaves a migration report that is sent
// once the learner's privacy choice is known.

#include "core/analytics/analytics.h"
#include "features/account/credential_store.h"
#include "features/legacy_import/legacy_migration_report.h"
#include "features/device_settings/privacy_choice.h"
#include "features/device_settings/global_param_store.h"
#include "features/legacy_import/legacy_local_storage.h"
#include "features/course_database/settings_repository.h"

#include <functional>
#include <memory>
#include <set>

namespace tolva {

class LegacyLocalStorageRecovery {
public:
    // The interface-language rule (interface, learning language); the shell hands it in.
    using UiValidator = std::function<bool(const QString &ui, const QString &target)>;

    // First stage; none when there is nothing (more) to recover. Never throws.
    static QCoro::Task<std::shared_ptr<LegacyLocalStorageRecovery>> start(std::shared_ptr<GlobalParamStore> store,
                                                                          UiValidator isValidUi,
                                                                          std::optional<QString> library = std::nullopt);
    // Second stage, with the course database's settings. Never throws.
    QCoro::Task<void> finish(CredentialStorePtr credentials, SettingsRepositoryPtr settings);

    // Adds the previous-database import to the pending report; settles it when the choice is
    // known. Never throws. A settled report that statistics allow goes to `analytics`.
    static QCoro::Task<void> completeReport(std::shared_ptr<GlobalParamStore> store, bool imported,
                                            std::optional<QString> language, std::optional<QString> outcome, int rowsSkipped,
                                            std::optional<PrivacyChoice> choice, AnalyticsPtr analytics);
    // Settles the pending report, one send at a time. Never throws.
    static QCoro::Task<void> sendReport(std::shared_ptr<GlobalParamStore> store, std::optional<PrivacyChoice> choice,
                                        bool supported, AnalyticsPtr analytics);

    const LegacyLocalStorage &storage() const { return _storage; }
    const QString &label() const { return _label; }
    const std::set<LegacyRecoveredItem> &items() const { return _items; }

    LegacyLocalStorageRecovery(LegacyLocalStorage storage, std::shared_ptr<GlobalParamStore> store,
                               std::optional<QString> state, QString label, std::set<LegacyRecoveredItem> items);

private:
    LegacyLocalStorage _storage;
    std::shared_ptr<GlobalParamStore> _store;
    std::optional<QString> _state;
    QString _label;
    std::set<LegacyRecoveredItem> _items;
};

// True in this application: the recovery applies on this platform.
extern const Provider<bool> legacyLocalStorageSupportedProvider;

} // namespace tolva
