/*
 * Keeps the account password and sign-in method in the platform keychain. The course database's
 * local_param row is an older place a password may still sit; reading moves it into the keychain
 * and erases the database copy only once the keychain proves it keeps it across starts. The web
 * sign-on token is kept here too. The file also reads the account e-mail by weighing the device's
 * entry against the database variable, reconciles a newly opened database's identity with the
 * device's account, and derives the first-run time. credentialStoreProvider builds one
 * CredentialStore per settings repository, using the application keychain.
 */
#include "features/account/credential_store.h"

#include "core/errors.h"
#include "features/account/account_switch.h"
#include "core/log.h"
#include "features/course_database/db_holder.h"
#include "features/device_settings/global_param_store.h"
#include "features/device_settings/install_marker.h"

namespace tolva {

namespace k = settings_keys;

namespace {
// Deletes the database's copy of the password with secure deletion on for that statement, so
// that it does not linger in the file's free pages.
QCoro::Task<void> erasePasswordCopy(AppDatabasePtr db)
{
    const auto body = [](Transaction &tx) -> QCoro::Task<void> {
        co_await tx.customSelect(QStringLiteral("PRAGMA secure_delete = ON"));
        co_await tx.customStatement(QStringLiteral("DELETE FROM local_param WHERE name = ?"), k::userPassword);
        co_await tx.customSelect(QStringLiteral("PRAGMA secure_delete = OFF"));
    };
    co_await db->transaction(body);
    // The write-ahead log still holds earlier page images: fold it into the file and empty it.
    co_await db->customSelect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}
} // namespace

CredentialStore::CredentialStore(SettingsRepositoryPtr settings, std::shared_ptr<Keychain> keychain)
    : _settings(std::move(settings))
    , _keychain(std::move(keychain))
{
}

QCoro::Task<std::optional<QString>> CredentialStore::password() const
{
    // A value in the keychain wins, and the database row is not looked at. A PlatformError from
    // this read is not caught here.
    if (auto stored = co_await _keychain->read(k::userPassword))
        co_return stored;
    auto legacy = co_await _settings->localParam(k::userPassword);
    if (!legacy)
        co_return std::nullopt;
    std::optional<QString> kept;
    try {
        co_await _keychain->write(k::userPassword, *legacy);
        // Not the copy the keychain keeps for this run: a keychain without a Secret Service (or
        // with only the keyring's session collection) keeps none for the next start, and the
        // database's copy then stays the one that start finds.
        kept = co_await _keychain->readLasting(k::userPassword);
    } catch (const PlatformError &e) {
        logWarn(QStringLiteral("credentials"), QStringLiteral("Trousseau indisponible : ") + e.code());
    }
    // Example: a keychain that keeps secrets only for the session reads back none, which differs
    // from the stored password, so the database copy stays. The password is returned in every
    // branch.
    if (kept != legacy) {
        logWarn(QStringLiteral("credentials"), QStringLiteral("Mot de passe laissé dans la base : le trousseau ne garde pas les secrets"));
        co_return legacy;
    }
    // The copy is erased only when the lasting read-back equals the database's value.
    co_await erasePasswordCopy(_settings->database());
    logInfo(QStringLiteral("credentials"), QStringLiteral("Mot de passe migré vers le stockage sécurisé"));
    co_return legacy;
}

QCoro::Task<std::optional<QString>> CredentialStore::authMethod() const
{
    const auto method = co_await _keychain->read(k::authMethod);
    // Any other stored value, or none, reads as a password sign-in.
    if (method == QStringLiteral("apple") || method == QStringLiteral("fb"))
        co_return method;
    co_return std::nullopt;
}

QCoro::Task<void> CredentialStore::savePassword(QString password, std::optional<QString> authMethod) const
{
    // If a keychain write throws, the erase at the end is never reached and the database copy
    // remains.
    co_await _keychain->write(k::userPassword, password);
    if (authMethod) {
        co_await _keychain->write(k::authMethod, *authMethod);
    } else {
        // Removing the method ensures a method left by an earlier outside sign-in does not label a
        // password account.
        co_await _keychain->remove(k::authMethod);
    }
    co_await erasePasswordCopy(_settings->database());
}

QCoro::Task<void> CredentialStore::clearPassword() const
{
    // The database rows are removed first, with a plain delete that does not turn on secure
    // deletion.
    co_await _settings->removeLocalParam(k::userPassword);
    co_await _settings->removeLocalParam(k::authMethod);
    co_await _keychain->remove(k::userPassword);
    co_await _keychain->remove(k::authMethod);
}

namespace {
const QString kWebSignOnToken = QStringLiteral("tolvaweb_sso_token");
const QString kWebSignOnTokenExpiry = QStringLiteral("tolvaweb_sso_token_expiry");
} // namespace

QCoro::Task<std::optional<QString>> CredentialStore::webSignOnToken() const
{
    co_return co_await _keychain->read(kWebSignOnToken);
}

QCoro::Task<void> CredentialStore::saveWebSignOnToken(QString token, QString expiry) const
{
    co_await _keychain->write(kWebSignOnToken, token);
    co_await _keychain->write(kWebSignOnTokenExpiry, expiry);
}

QCoro::Task<void> CredentialStore::clearWebSignOnToken() const
{
    co_await _keychain->remove(kWebSignOnToken);
    co_await _keychain->remove(kWebSignOnTokenExpiry);
    // Earlier versions kept the token in the course database.
    co_await _settings->removeLocalParam(kWebSignOnToken);
}

const Provider<CredentialStorePtr> credentialStoreProvider(QStringLiteral("credentialStoreProvider"), [](Ref &ref) {
    // The store watches the settings repository and is rebuilt when the repository changes.
    return std::make_shared<CredentialStore>(ref.watch(settingsRepositoryProvider), Keychain::application());
});

QCoro::Task<std::optional<QString>> readAccountEmail(const SettingsRepository &settings, const GlobalParamStore &store)
{
    const auto device = co_await store.accountEmailEntry();
    const auto database = co_await settings.getVariable(k::userEmail);
    if (!device)
        co_return database;
    if (device->isEmpty())
        co_return std::nullopt;
    if (database && database->compare(*device, Qt::CaseInsensitive) == 0)
        co_return database;
    co_return device;
}

QCoro::Task<IdentityReconciliation> reconcileDatabaseIdentity(AppDatabasePtr db, const GlobalParamStore &store)
{
    try {
        const SettingsRepository settings(db);
        const auto device = co_await store.accountEmailEntry();
        // A change of account the application died in goes back first (see account_switch.h).
        co_await recoverAccountSwitch(db, device);
        const auto database = co_await settings.getVariable(k::userEmail);
        bool forget = false;
        // The device has no entry, so it adopts the database's account. An empty entry counts as
        // an entry and leads to forgetting.
        if (!device) {
            if (!database)
                co_return IdentityReconciliation::unchanged;
            co_await store.setAccountEmail(*database);
            co_return IdentityReconciliation::adopted;
        }
        // The database is forgotten when the device says it has no account, or when it names a
        // different one. A database without "userEmail" stays unchanged.
        if (device->isEmpty())
            forget = true;
        else if (database && database->compare(*device, Qt::CaseInsensitive) != 0)
            forget = true;
        if (!forget)
            co_return IdentityReconciliation::unchanged;
        co_await forgetDatabaseIdentity(db);
        if (database)
            logInfo(QStringLiteral("account"), QStringLiteral("Stale account forgotten in a course database"));
        co_return IdentityReconciliation::forgotten;
    } catch (...) {
        logError(QStringLiteral("account"), QStringLiteral("Course database identity not reconciled"), std::current_exception());
        co_return IdentityReconciliation::skipped;
    }
}

QCoro::Task<void> forgetDatabaseIdentity(AppDatabasePtr db)
{
    // All deletes share one transaction. sync_info is emptied only when that table exists in this
    // database.
    co_await db->transaction([](Transaction &tx) -> QCoro::Task<void> {
        auto statement = tx.customStatement(QStringLiteral("DELETE FROM variable WHERE name IN (?, ?)"), k::userEmail, k::uid);
        co_await std::move(statement);
        auto statement2 = tx.customStatement(QStringLiteral("DELETE FROM local_param WHERE name IN (?, ?, ?)"), k::uid, k::userPassword, k::authMethod);
        co_await std::move(statement2);
        auto query = tx.customSelect(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), QStringLiteral("sync_info"));
        const auto rows = co_await std::move(query);
        if (!rows.empty()) {
            auto statement3 = tx.customStatement(QStringLiteral("DELETE FROM sync_info"));
            co_await std::move(statement3);
        }
    });
}

const FutureProvider<std::optional<QDateTime>> firstRunAtProvider(
    QStringLiteral("firstRunAtProvider"), [](Ref ref) -> QCoro::Task<std::optional<QDateTime>> {
        // An exchange may bring an earlier first run.
        watchTables(ref, {QStringLiteral("variable")});
        const auto settings = ref.watch(settingsRepositoryProvider);
        const auto store = ref.watch(globalParamStoreProvider);
        std::optional<QDateTime> databaseTime;
        // A value that is not a number is ignored, as if no database time existed.
        if (const auto raw = co_await settings->getVariable(k::firstRunTime)) {
            bool ok = false;
            const qint64 ms = raw->toLongLong(&ok);
            if (ok)
                databaseTime = QDateTime::fromMSecsSinceEpoch(ms);
        }
        const auto keychainTime = co_await installFirstRunAt(*store);
        // The earlier of the two times wins. Example: database 1000 ms and keychain 2000 ms give
        // 1000; with no database time, the keychain's time is used.
        const auto chosen = databaseTime && (!keychainTime || *databaseTime < *keychainTime) ? databaseTime : keychainTime;
        // The device store is written only when the database's time is chosen over the keychain's,
        // or when the keychain had none.
        if (chosen && chosen != keychainTime) {
            co_await setInstallFirstRunAt(*store, *chosen);
        }
        co_return chosen;
    });

} // namespace tolva
