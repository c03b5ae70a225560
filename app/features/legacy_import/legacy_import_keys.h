#pragma once

// What this device remembers of the previous application and of its import, in the
// device-wide settings.

#include "features/device_settings/global_param_store.h"

namespace tolva {

class LegacyImportKeys {
public:
    explicit LegacyImportKeys(GlobalParamStore params)
        : _params(std::move(params))
    {
    }

    // The previous application's version name ("en-ketra-lite").
    QCoro::Task<std::optional<QString>> cordovaAppVersion() const;
    QCoro::Task<void> setCordovaAppVersion(QString text) const;
    // The local-storage recovery: its attempt count, or "done".
    QCoro::Task<std::optional<QString>> legacyLocalStorageState() const;
    QCoro::Task<void> setLegacyLocalStorageState(QString text) const;
    // The migration report waiting to be sent; the empty text reads as none.
    QCoro::Task<std::optional<QString>> pendingLegacyMigration() const;
    QCoro::Task<void> setPendingLegacyMigration(QString text) const;
    QCoro::Task<void> clearPendingLegacyMigration() const;
    // The outcome of importing one previous course database, by its file's base name.
    QCoro::Task<std::optional<QString>> legacyImportOutcome(QString fileBaseName) const;
    QCoro::Task<void> setLegacyImportOutcome(QString fileBaseName, QString outcome) const;
    static QString legacyImportKey(const QString &fileBaseName);

private:
    GlobalParamStore _params;
};

} // namespace tolva
