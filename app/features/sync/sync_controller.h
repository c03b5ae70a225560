#pragma once

// The learner's account on this device. Every synchronisation, whatever starts it, goes through
// SyncController::connectAndRestore, and at most one runs at a time: the loading state is the
// lock. Around the exchange it records an account switch (and rolls it back after a failure),
// chooses the deadline, restores the interface language the account uses elsewhere, and keeps
// the credentials after a success. Screens read the state of the last attempt; other features
// react to each success through onSyncSucceeded.

#include "core/database/app_database.h"
#include "core/one_shot.h"
#include "core/state/provider_container.h"
#include "core/storage/settings_repository.h"
#include "core/account/account_server_calls.h"
#include "core/account/apple_credential.h"
#include "features/languages/login_target_decision.h"
#include "features/languages/professional_courses.h"
#include "features/sync/sync_result.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

// What a successful synchronisation brought.
struct SyncSummary {
    qint64 sent = 0;
    qint64 received = 0;
    // Per synchronised table (in the wire order) whose answer member is a list: its length.
    std::vector<std::pair<QString, qint64>> rowsPerTable;
    QString accountEmail;
    std::optional<QString> accountId;
    bool operator==(const SyncSummary &) const = default;
};

// Loading, data (a summary or nothing) or error (an error object and where it happened).
struct SyncControllerState {
    enum class Form { data, loading, error };
    Form form = Form::data;
    std::optional<SyncSummary> summary;
    std::exception_ptr error;
    QString stackTrace;

    static SyncControllerState loading() { return {Form::loading, std::nullopt, nullptr, {}}; }
    static SyncControllerState data(std::optional<SyncSummary> summary = std::nullopt)
    {
        return {Form::data, std::move(summary), nullptr, {}};
    }
    static SyncControllerState failed(std::exception_ptr error, QString stackTrace)
    {
        return {Form::error, std::nullopt, std::move(error), std::move(stackTrace)};
    }

    bool isLoading() const { return form == Form::loading; }
    bool hasError() const { return form == Form::error; }
    // The result code when the error is a SyncFailure, none otherwise.
    std::optional<QString> failureCode() const;

    bool operator==(const SyncControllerState &) const = default;
};

inline constexpr qint64 kSyncLimitMs = 31000;
// A first synchronisation or an account switch may bring the whole history.
inline constexpr qint64 kSyncFirstOrSwitchLimitMs = 180000;
// syncOnResume does nothing this soon after a background synchronisation started.
inline constexpr qint64 kSyncResumeThrottleMs = 60000;

enum class AccountSetupOutcome { created, alreadyExists };

// The course a sign-in brings the device onto, and the account's specialised courses that this
// application does not teach (empty on the failure paths).
struct AccountTargetDecision {
    LoginTargetDecision decision;
    SpecializedAppsInfo unserved;
};

class SyncController : public Notifier<SyncControllerState> {
public:
    using SuccessReaction = std::function<void(const SyncSummary &)>;

    SyncController();
    ~SyncController() override;

    SyncControllerState build() override;

    // The synchronisation with these credentials; true on success. False at once (and nothing
    // touched) while another synchronisation or an exclusive action runs. Virtual, as the two
    // below, so that tests of the screens that ask for one can record the requests.
    virtual QCoro::Task<bool> connectAndRestore(QString email, QString password, std::optional<QString> method = std::nullopt);
    // With the saved account, unless one runs or nothing is saved. Failures end in the state.
    // Virtual so that tests of the screens that ask for one can count the requests.
    virtual QCoro::Task<void> syncInBackground();
    // syncInBackground, unless one started less than a minute ago.
    virtual QCoro::Task<void> syncOnResume();
    virtual QCoro::Task<void> syncWithSavedAccount();
    // Runs `action` alone: waits while a synchronisation runs, then holds the loading state
    // until it ends (data with nothing after it, also when it throws; the error is rethrown).
    QCoro::Task<void> runExclusive(std::function<QCoro::Task<void>()> action);

    // Before a sign-in: the account's courses decide the device's course. A device that has a
    // course keeps it; a fresh install whose list cannot be read may take any course, unless
    // the server refused the credentials (rethrown).
    QCoro::Task<AccountTargetDecision> accountTargetDecision(std::optional<QString> method, QString email,
                                                             QString password);
    // A sign-in that ended before its synchronisation: the error state with a result code,
    // unless a synchronisation runs.
    void failLoginBeforeSync(std::exception_ptr error);
    // Creates the account, then synchronises it. Once the server has created it the account is
    // kept on this device (e-mail, password, onboarding) whatever the first synchronisation
    // gives, so that the next one completes it; a failed one then throws RegistrationException.
    QCoro::Task<AccountSetupOutcome> registerAndSync(QString email, QString firstname, bool newsletter, QString password);
    // The account bound to an outside identity, set up or found by the server.
    QCoro::Task<ThirdPartyAccount> setupAppleAccount(AppleCredential credential);
    // The first synchronisation of a new outside account; true on success.
    QCoro::Task<bool> signUpWithThirdParty(ThirdPartyAccount account, std::optional<QString> firstname,
                                           std::optional<bool> newsletter);

    // Called from the event loop after each success while the caller keeps `reaction` alive;
    // see onSyncSucceeded.
    void addSuccessReaction(std::weak_ptr<const SuccessReaction> reaction);

private:
    struct Attempt;
    struct SavedAccount {
        std::optional<QString> email;
        std::optional<QString> password;
        std::optional<QString> method;
    };
    // None when the controller went away meanwhile.
    QCoro::Task<std::optional<SavedAccount>> readSavedAccount();
    QCoro::Task<bool> restore(QString email, QString password, std::optional<QString> method,
                              std::shared_ptr<Attempt> attempt);
    QCoro::Task<void> restoreInterfaceLanguage(QString email, QString password, std::optional<QString> method);
    QCoro::Task<void> inferInterfaceFromCards(AppDatabasePtr db, QString target);
    // This device keeps the account: its e-mail (course database and device), its password and
    // method, onboarding done. After every success, and once a new account exists on the
    // server even when its first synchronisation failed, so that the next one completes it.
    QCoro::Task<void> keepAccount(QString email, std::optional<QString> password, std::optional<QString> method);
    // Every state change goes through here, so that waiters of runExclusive wake when loading ends.
    void moveTo(SyncControllerState next);
    void announceSuccess(const SyncSummary &summary);

    std::optional<qint64> _lastBackgroundMs;
    OneShot<> _leftLoading;
    std::vector<std::weak_ptr<const SuccessReaction>> _reactions;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

extern const NotifierProvider<SyncController> syncControllerProvider;

// The e-mail as the account knows it: unchanged for "apple" and "fb" (it may be an opaque
// identifier), otherwise trimmed and lower-cased.
QString accountEmailFor(const QString &email, const std::optional<QString> &method);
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
// No sync_info row, an unreadable or zero last_sync, or a failing query: a first exchange.
QCoro::Task<bool> isFirstSynchronisation(AppDatabasePtr db);

const SyncResult &reportUnfinishedResync(const SyncResult &result);
void reportSavedPasswordRejected(const SyncControllerState &state);

// Calls `reaction` after every successful synchronisation (never for the data-with-nothing
// state an exclusive action leaves), until the build of `ref` is replaced or disposed. An
// exception from the reaction is logged and goes no further.
void onSyncSucceeded(Ref &ref, SyncController::SuccessReaction reaction);

struct AccountState {
    std::optional<QString> email;
    std::optional<QDateTime> lastSync;
    bool operator==(const AccountState &) const = default;
};
// The account e-mail and the date of the last synchronisation (none for 0, 1 and -1).
extern const FutureProvider<AccountState> accountStateProvider;

} // namespace tolva
