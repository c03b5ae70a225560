/*
 * Keeps and reads the account this device holds. E-mails are normalised according to the sign-in
 * method. The account-switch trace is written into the course database and can be undone. Saved
 * credentials are read through the credential store and written back by keepAccount, which ends by
 * invalidating accountStateProvider so the summary is computed again. E-mail reads go through
 * readAccountEmail, which weighs the device's entry against the database's "userEmail". Keyring
 * failures (PlatformError) are caught and logged here; database failures propagate, except in the
 * summary provider, which swallows them.
 */
#include "features/account/account_session.h"

#include "features/account/credential_store.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/device_settings/global_param_store.h"

namespace tolva {

namespace {

const QString accountSessionTag = QStringLiteral("sync");
const QString changeEmailProcedureName = QStringLiteral("changeEmailProcedure");

} // namespace

bool isExternalSignIn(const std::optional<QString> &method)
{
    // Only these two exact, case-sensitive strings count. None, "Apple" or any other value is
    // treated as a password sign-in.
    return method == QStringLiteral("apple") || method == QStringLiteral("fb");
}

QString accountEmailFor(const QString &email, const std::optional<QString> &method)
{
    if (isExternalSignIn(method))
        return email;
    return email.trimmed().toLower();
}

std::optional<QString> previousAccount(const QString &email, const std::optional<QString> &accountEmail,
                                       const std::optional<QString> &variable)
{
    if (accountEmail && accountEmail->compare(email, Qt::CaseInsensitive) != 0)
        return accountEmail;
    if (variable && *variable != email)
        return variable;
    return std::nullopt;
}

QString toJsDateString(const QDateTime &date)
{
    // Fixed tables keep the names out of the locale. QDate numbers weekdays from 1 (Monday) and
    // months from 1 (January), hence the -1 on each index.
    static const char *const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = date.date();
    // The day is zero-padded to two digits and the year is not, so day 5 of month 1 gives "Jan 05"
    // followed by the year.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(weekdays[d.dayOfWeek() - 1]), QLatin1String(months[d.month() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.year());
}

QCoro::Task<void> writeChangeAccountInfo(AppDatabasePtr db, SettingsRepositoryPtr settings, QString newEmail,
                                         QString previous)
{
    const QDateTime now = Clock::instance().now();
    // The trace and last_modified_date use the same clock instant, so the text and the millisecond
    // column agree.
    const QString trace = previous + QLatin1Char(';') + newEmail + QLatin1Char(';') + toJsDateString(now);
    const qint64 ms = now.toMSecsSinceEpoch();
    // The statements share no transaction: a failure after this line leaves the new "userEmail"
    // without a trace.
    co_await settings->setVariable(settings_keys::userEmail, newEmail);
    // INSERT OR IGNORE followed by UPDATE acts as an upsert: a trace row left by an earlier switch
    // is overwritten with the new trace and time.
    co_await db->customStatement(
        QStringLiteral("INSERT OR IGNORE INTO user_variable (name, value, last_modified_date) VALUES (?, ?, ?)"),
        changeEmailProcedureName, trace, ms);
    co_await db->customStatement(QStringLiteral("UPDATE user_variable SET value = ?, last_modified_date = ? WHERE name = ?"),
                                 trace, ms, changeEmailProcedureName);
}

QCoro::Task<void> rollbackChangeAccountInfo(AppDatabasePtr db, SettingsRepositoryPtr settings,
                                            std::optional<QString> previousVariable)
{
    // With no earlier value, the row is deleted from the variable table itself, so the database
    // names no account rather than an empty one.
    if (!previousVariable) {
        co_await db->customStatement(QStringLiteral("DELETE FROM variable WHERE name = ?"), settings_keys::userEmail);
    } else {
        co_await settings->setVariable(settings_keys::userEmail, *previousVariable);
    }
    co_await db->customStatement(QStringLiteral("DELETE FROM user_variable WHERE name = ?"), changeEmailProcedureName);
}

QCoro::Task<SavedAccount> readSavedAccount(ProviderContainer &container)
{
    const SettingsRepositoryPtr settings = container.read(settingsRepositoryProvider);
    const auto store = container.read(globalParamStoreProvider);
    const CredentialStorePtr credentials = container.read(credentialStoreProvider);
    SavedAccount saved;
    // readAccountEmail, in credential_store.cpp, decides between the device's entry and the
    // database's variable.
    saved.email = co_await readAccountEmail(*settings, *store);
    // Only PlatformError is caught, and both fields are reset, so a method is never returned
    // without its password. Other exceptions reach the caller.
    try {
        saved.password = co_await credentials->password();
        saved.method = co_await credentials->authMethod();
    } catch (const PlatformError &) {
        logWarn(accountSessionTag, QStringLiteral("Mot de passe non lu dans le trousseau : ") + describeError(std::current_exception()).text);
        saved.password.reset();
        saved.method.reset();
    }
    co_return saved;
}

QCoro::Task<void> keepAccount(QPointer<ProviderContainer> container, QString email, std::optional<QString> password,
                              std::optional<QString> method)
{
    // All three stores are taken before the first co_await, because the container may be destroyed
    // while this coroutine waits. The QPointer is checked again only at the end.
    const SettingsRepositoryPtr settings = container->read(settingsRepositoryProvider);
    const auto store = container->read(globalParamStoreProvider);
    const CredentialStorePtr credentials = container->read(credentialStoreProvider);
    // This database write is not wrapped by onDevice: if it fails, the call ends before any
    // keyring write and the summary is not invalidated.
    co_await settings->setVariable(settings_keys::userEmail, email);
    // The keyring is the device's, not the server's: a keyring that refuses an item fails
    // neither the exchange nor the account (the password stays in memory for the run, and a
    // later start asks for it).
    const auto onDevice = [](QString what, std::function<QCoro::Task<void>()> write) -> QCoro::Task<void> {
        try {
            co_await write();
        } catch (const PlatformError &) {
            logWarn(accountSessionTag, what + QStringLiteral(" non gardé par le trousseau : ") + describeError(std::current_exception()).text);
        }
    };
    // Without a password, the saved password and method are left as they were.
    if (password) {
        co_await onDevice(QStringLiteral("Mot de passe"), [&] { return credentials->savePassword(*password, method); });
    }
    co_await onDevice(QStringLiteral("Onboarding terminé"), [&] { return OnboardingKeys(*store).markOnboardingDone(); });
    co_await onDevice(QStringLiteral("E-mail du compte"), [&] { return store->setAccountEmail(email); });
    // If the container is gone, nothing is invalidated.
    if (container)
        container->invalidate(accountStateProvider);
}

const FutureProvider<AccountState> accountStateProvider(
    QStringLiteral("accountStateProvider"), [](Ref ref) -> QCoro::Task<AccountState> {
        // Settings and database are watched, so the summary is rebuilt when either changes. The
        // device store is only read, which is why keepAccount invalidates this provider
        // explicitly.
        const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
        const AppDatabasePtr db = ref.watch(appDatabaseProvider);
        const auto store = ref.read(globalParamStoreProvider);
        AccountState out;
        out.email = co_await readAccountEmail(*settings, *store);
        // Any failure, for example a database without sync_info, is swallowed: lastSync stays
        // empty and the e-mail is still returned.
        try {
            const SqlRows rows = co_await db->customSelect(QStringLiteral("SELECT last_sync FROM sync_info LIMIT 1"));
            if (!rows.empty()) {
                bool ok = false;
                // The value is read as text and parsed as a number. Example: "1700000000000"
                // becomes a date; "1", "-1", "0" or non-numeric text leave lastSync empty.
                const double value = rows.front().at(0).toOptionalText().value_or(QString()).toDouble(&ok);
                // 0 is "never", 1 and -1 ask for a full exchange: none of them is a date.
                if (ok && value > 1)
                    out.lastSync = QDateTime::fromMSecsSinceEpoch(qint64(value));
            }
        } catch (...) {
        }
        co_return out;
    });

} // namespace tolva
