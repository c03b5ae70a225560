#pragma once

// The learner's password and sign-in method, and the web academy's sign-on token, kept in the
// keychain. Earlier versions kept them
// in the course database; reading moves them out of it.

#include "core/storage/keychain.h"
#include "features/course_database/settings_repository.h"

#include <QDateTime>

namespace tolva {

class CredentialStore {
public:
    CredentialStore(SettingsRepositoryPtr settings, std::shared_ptr<Keychain> keychain);

    QCoro::Task<std::optional<QString>> password() const;
    // "apple" or "fb" for an outside account provider; none for e-mail and password.
    QCoro::Task<std::optional<QString>> authMethod() const;
    QCoro::Task<void> savePassword(QString password, std::optional<QString> authMethod) const;
    QCoro::Task<void> clearPassword() const;

    // The web academy's sign-on token: kept with its expiration in the keychain only (never in
    // the course database; a keychain without a Secret Service keeps none).
    QCoro::Task<std::optional<QString>> webSignOnToken() const;
    QCoro::Task<void> saveWebSignOnToken(QString token, QString expiry) const;
    QCoro::Task<void> clearWebSignOnToken() const;

private:
    SettingsRepositoryPtr _settings;
    std::shared_ptr<Keychain> _keychain;
};

using CredentialStorePtr = std::shared_ptr<CredentialStore>;
extern const Provider<CredentialStorePtr> credentialStoreProvider;

class GlobalParamStore;

// The account e-mail of a course database, reconciled with the device's account.
QCoro::Task<std::optional<QString>> readAccountEmail(const SettingsRepository &settings, const GlobalParamStore &store);

enum class IdentityReconciliation { unchanged, adopted, forgotten, skipped };
QCoro::Task<IdentityReconciliation> reconcileDatabaseIdentity(AppDatabasePtr db, const GlobalParamStore &store);
// Removes the account of a course database: e-mail, user id, credentials, sync state.
QCoro::Task<void> forgetDatabaseIdentity(AppDatabasePtr db);

// The first run: the earlier of the course database's counter and the keychain's value, kept
// in the keychain.
extern const FutureProvider<std::optional<QDateTime>> firstRunAtProvider;

} // namespace tolva
