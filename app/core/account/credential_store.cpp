/*
 * Keeps the user's password, sign-in method and web sign-on token in the keychain, and moves a
 * password left in the course database's local_param table into it. Reading the password asks the
 * keychain first; only when it has none is the database copy written to the keychain, read back,
 * and securely erased once the keychain is seen to keep it. The free functions compare the account
 * email held by the device store with the one a course database holds, and forget the database's
 * account data when they disagree. The first-run provider keeps the earlier of the two known
 * first-run times in the store.
 */
#include "core/account/credential_store.h"

#include "core/log.h"
#include "core/storage/global_param_store.h"

namespace tolva {

namespace k = settings_keys;

namespace {
// Deletes the database's copy of the password with secure deletion on for that statement, so
// that it does not linger in the file's free pages.
QCoro::Task<void> erasePasswordCopy(AppDatabasePtr db)
{
    const auto body = [](Transaction &tx) -> QCoro::Task<void> {
        auto on = tx.customSelect(QStringLiteral("PRAGMA secure_delete = ON"));
        co_await std::move(on);
        auto deleting = tx.customStatement(QStringLiteral("DELETE FROM local_param WHERE name = ?"), k::userPassword);
        co_await std::move(deleting);
        auto off = tx.customSelect(QStringLiteral("PRAGMA secure_delete = OFF"));
        co_await std::move(off);
    };
    auto erasing = db->transaction(body);
    co_await std::move(erasing);
    // The write-ahead log still holds earlier page images: fold it into the file and empty it.
    auto checkpoint = db->customSelect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    co_await std::move(checkpoint);
}
} // namespace

CredentialStore::CredentialStore(SettingsRepositoryPtr settings, std::shared_ptr<Keychain> keychain)
    : _settings(std::move(settings))
    , _keychain(std::move(keychain))
{
}

// Example: the keychain is empty and the database holds the password. The password is written to
// the keychain and read back, and the database row is erased only if the two values match. The
// database value is returned either way, and none only when neither side holds one.
QCoro::Task<std::optional<QString>> CredentialStore::password() const
{
    auto reading = _keychain->read(k::userPassword);
    if (auto stored = co_await std::move(reading))
        co_return stored;
    auto reading2 = _settings->localParam(k::userPassword);
    auto legacy = co_await std::move(reading2);
    if (!legacy)
        co_return std::nullopt;
    auto writing = _keychain->write(k::userPassword, *legacy);
    co_await std::move(writing);
    // A keychain without a Secret Service drops secrets: the database's copy is then the only
    // one and stays where it is.
    auto checking = _keychain->read(k::userPassword);
    const auto kept = co_await std::move(checking);
    // A missing or different read-back counts as not kept, so the database row stays.
    if (kept != legacy) {
        logWarn(QStringLiteral("credentials"), QStringLiteral("Mot de passe laissé dans la base : le trousseau ne garde pas les secrets"));
        co_return legacy;
    }
    auto erasing = erasePasswordCopy(_settings->database());
    co_await std::move(erasing);
    logInfo(QStringLiteral("credentials"), QStringLiteral("Mot de passe migré vers le stockage sécurisé"));
    co_return legacy;
}

// Any value other than the two accepted ones, including an absent entry, comes back as none.
QCoro::Task<std::optional<QString>> CredentialStore::authMethod() const
{
    auto reading = _keychain->read(k::authMethod);
    const auto method = co_await std::move(reading);
    if (method == QStringLiteral("apple") || method == QStringLiteral("fb"))
        co_return method;
    co_return std::nullopt;
}

QCoro::Task<void> CredentialStore::savePassword(QString password, std::optional<QString> authMethod) const
{
    auto writing = _keychain->write(k::userPassword, password);
    co_await std::move(writing);
    // With no method given, any stored one is removed, so a stale method does not outlive the new
    // password.
    if (authMethod) {
        auto writing2 = _keychain->write(k::authMethod, *authMethod);
        co_await std::move(writing2);
    } else {
        auto writing3 = _keychain->remove(k::authMethod);
        co_await std::move(writing3);
    }
    // Afterwards any database copy of the password is erased, so only the keychain holds it.
    auto erasing = erasePasswordCopy(_settings->database());
    co_await std::move(erasing);
}

// Removes both entries from the database first, then from the keychain.
QCoro::Task<void> CredentialStore::clearPassword() const
{
    auto writing = _settings->removeLocalParam(k::userPassword);
    co_await std::move(writing);
    auto writing2 = _settings->removeLocalParam(k::authMethod);
    co_await std::move(writing2);
    auto writing3 = _keychain->remove(k::userPassword);
    co_await std::move(writing3);
    auto writing4 = _keychain->remove(k::authMethod);
    co_await std::move(writing4);
}

namespace {
const QString kWebSignOnToken = QStringLiteral("tolvaweb_sso_token");
const QString kWebSignOnTokenExpiry = QStringLiteral("tolvaweb_sso_token_expiry");
} // namespace

QCoro::Task<std::optional<QString>> CredentialStore::webSignOnToken() const
{
    auto reading = _keychain->read(kWebSignOnToken);
    co_return co_await std::move(reading);
}

QCoro::Task<void> CredentialStore::saveWebSignOnToken(QString token, QString expiry) const
{
    // Token and expiry are two separate keychain entries, written token first.
    auto writing = _keychain->write(kWebSignOnToken, token);
    co_await std::move(writing);
    auto writing2 = _keychain->write(kWebSignOnTokenExpiry, expiry);
    co_await std::move(writing2);
}

QCoro::Task<void> CredentialStore::clearWebSignOnToken() const
{
    auto removing = _keychain->remove(kWebSignOnToken);
    co_await std::move(removing);
    auto removing2 = _keychain->remove(kWebSignOnTokenExpiry);
    co_await std::move(removing2);
    // Earlier versions kept the token in the course database.
    auto removing3 = _settings->removeLocalParam(kWebSignOnToken);
    co_await std::move(removing3);
}

// Depends on the watched settings repository; the keychain is the application-wide one.
const Provider<CredentialStorePtr> credentialStoreProvider(QStringLiteral("credentialStoreProvider"), [](Ref &ref) {
    return std::make_shared<CredentialStore>(ref.watch(settingsRepositoryProvider), Keychain::application());
});

// With no device entry, the database's email is returned; an empty device entry gives none. Emails
// that differ only in letter case give the database's spelling; otherwise the device's email wins.
QCoro::Task<std::optional<QString>> readAccountEmail(const SettingsRepository &settings, const GlobalParamStore &store)
{
    auto reading = store.accountEmailEntry();
    const auto device = co_await std::move(reading);
    auto reading2 = settings.getVariable(k::userEmail);
    const auto database = co_await std::move(reading2);
    if (!device)
        co_return database;
    if (device->isEmpty())
        co_return std::nullopt;
    if (database && database->compare(*device, Qt::CaseInsensitive) == 0)
        co_return database;
    co_return device;
}

// With no device entry, a database email is adopted into the store. An empty device entry, or a
// database email that differs beyond letter case, forgets the database identity. Every other case
// is unchanged, and any exception is logged and gives skipped.
QCoro::Task<IdentityReconciliation> reconcileDatabaseIdentity(AppDatabasePtr db, const GlobalParamStore &store)
{
    try {
        const SettingsRepository settings(db);
        auto reading = store.accountEmailEntry();
        const auto device = co_await std::move(reading);
        auto reading2 = settings.getVariable(k::userEmail);
        const auto database = co_await std::move(reading2);
        bool forget = false;
        if (!device) {
            if (!database)
                co_return IdentityReconciliation::unchanged;
            auto writing = store.setAccountEmail(*database);
            co_await std::move(writing);
            co_return IdentityReconciliation::adopted;
        }
        if (device->isEmpty())
            forget = true;
        else if (database && database->compare(*device, Qt::CaseInsensitive) != 0)
            forget = true;
        if (!forget)
            co_return IdentityReconciliation::unchanged;
        auto writing2 = forgetDatabaseIdentity(db);
        co_await std::move(writing2);
        // The log line is written only when there was a database email to forget.
        if (database)
            logInfo(QStringLiteral("account"), QStringLiteral("Stale account forgotten in a course database"));
        co_return IdentityReconciliation::forgotten;
    } catch (...) {
        logError(QStringLiteral("account"), QStringLiteral("Course database identity not reconciled"), std::current_exception());
        co_return IdentityReconciliation::skipped;
    }
}

// All deletes share one transaction. sync_info is looked up in sqlite_master first, since a DELETE
// on a missing table would fail and abort the transaction.
QCoro::Task<void> forgetDatabaseIdentity(AppDatabasePtr db)
{
    auto work = db->transaction([](Transaction &tx) -> QCoro::Task<void> {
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
    co_await std::move(work);
}

// Takes the earlier of the database's first-run time (milliseconds since the epoch; an unparsable
// value is ignored) and the store's. Example: database 1000 and store 2000 give 1000, which is
// then written to the store. A store value alone is returned without writing.
const FutureProvider<std::optional<QDateTime>> firstRunAtProvider(
    QStringLiteral("firstRunAtProvider"), [](Ref ref) -> QCoro::Task<std::optional<QDateTime>> {
        const auto settings = ref.watch(settingsRepositoryProvider);
        const auto store = ref.watch(globalParamStoreProvider);
        std::optional<QDateTime> databaseTime;
        auto reading = settings->getVariable(k::firstRunTime);
        if (const auto raw = co_await std::move(reading)) {
            bool ok = false;
            const qint64 ms = raw->toLongLong(&ok);
            if (ok)
                databaseTime = QDateTime::fromMSecsSinceEpoch(ms);
        }
        auto reading2 = store->installFirstRunAt();
        const auto keychainTime = co_await std::move(reading2);
        const auto chosen = databaseTime && (!keychainTime || *databaseTime < *keychainTime) ? databaseTime : keychainTime;
        // Writes only when the chosen time is not already the store's.
        if (chosen && chosen != keychainTime) {
            auto writing = store->setInstallFirstRunAt(*chosen);
            co_await std::move(writing);
        }
        co_return chosen;
    });

} // namespace tolva
