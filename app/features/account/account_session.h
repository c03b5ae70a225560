#pragma once

// The learner's account as this device keeps it: the e-mail the account knows, the saved
// credentials, the trace of a change of account that the next exchange carries to the server,
// and the account summary the settings show. The synchronisation keeps the account after each
// success; the sign-in and sign-up flows keep it as soon as the server knows it.

#include "features/course_database/app_database.h"
#include "core/state/provider_container.h"
#include "features/course_database/settings_repository.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <optional>

namespace tolva {

// The e-mail as the account knows it: unchanged for "apple" and "fb" (it may be an opaque
// identifier), otherwise trimmed and lower-cased.
QString accountEmailFor(const QString &email, const std::optional<QString> &method);
// Whether the method is a sign-in through an outside identity ("apple", "fb").
bool isExternalSignIn(const std::optional<QString> &method);
// The account this device held before, when it differs from `email`: the device's account
// (ignoring case), else the course database's "userEmail" (exactly); none otherwise.
std::optional<QString> previousAccount(const QString &email, const std::optional<QString> &accountEmail,
                                       const std::optional<QString> &variable);
// "Mon Jan 05 2024", in English whatever the locale.
QString toJsDateString(const QDateTime &date);

// The account-switch trace: the new "userEmail" and a "changeEmailProcedure" user variable
// ("previous;new;date") that the exchange carries to the server.
QCoro::Task<void> writeChangeAccountInfo(AppDatabasePtr db, SettingsRepositoryPtr settings, QString newEmail,
                                         QString previous);
QCoro::Task<void> rollbackChangeAccountInfo(AppDatabasePtr db, SettingsRepositoryPtr settings,
                                            std::optional<QString> previousVariable);

// What the device remembers of the account.
struct SavedAccount {
    std::optional<QString> email;
    std::optional<QString> password;
    std::optional<QString> method;
};
// A keyring that fails (silent, locked) remembers no password: the account screen asks for it
// rather than the request ending unanswered.
QCoro::Task<SavedAccount> readSavedAccount(ProviderContainer &container);

// This device keeps the account: its e-mail (course database and device), its password and
// method, onboarding done; then the account summary is read again. A keyring that refuses an
// item fails neither (the password stays in memory for the run, and a later start asks for it).
// The stores are read before the first wait; nothing is read again once the container is gone.
QCoro::Task<void> keepAccount(QPointer<ProviderContainer> container, QString email, std::optional<QString> password,
                              std::optional<QString> method);

struct AccountState {
    std::optional<QString> email;
    std::optional<QDateTime> lastSync;
    bool operator==(const AccountState &) const = default;
};
// The account e-mail and the date of the last synchronisation (none for 0, 1 and -1).
extern const FutureProvider<AccountState> accountStateProvider;

} // namespace tolva
