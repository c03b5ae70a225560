#pragma once

// The synchronisation of the learner's account on this device. Every synchronisation, whatever
// starts it, goes through SyncController::connectAndRestore, and at most one runs at a time: the
// loading state is the lock. Around the exchange it records an account switch (and rolls it
// back after a failure), chooses the deadline, restores the interface language the account uses
// elsewhere, and keeps the credentials after a success. Screens read the state of the last
// attempt; other features react to each success through onSyncSucceeded. The account as the
// device keeps it is account_session.h; the sign-in and sign-up flows are account_flows.h.

#include "features/course_database/app_database.h"
#include "core/one_shot.h"
#include "core/state/provider_container.h"
#include "features/sync/sync_result.h"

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

// The controller went away (its container was destroyed) while an operation awaited.
class SyncControllerGoneError : public StateError {
public:
    SyncControllerGoneError()
        : StateError(QStringLiteral("synchronisation interrompue : contrôleur détruit"))
    {
    }
};
// Throws SyncControllerGoneError once `alive` (a controller's lifetime) has expired.
void throwIfSyncControllerGone(const std::weak_ptr<const int> &alive);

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

    // A failure outside an exchange (a sign-in or registration that stopped before it): the
    // error state with `trace`, unless a synchronisation or an exclusive action runs.
    void failUnlessBusy(std::exception_ptr error, QString trace);
    // Expires when the controller is destroyed: work that waits checks it before it touches the
    // controller again.
    std::weak_ptr<const int> lifetime() const { return _alive; }

    // Called from the event loop after each success while the caller keeps `reaction` alive;
    // see onSyncSucceeded.
    void addSuccessReaction(std::weak_ptr<const SuccessReaction> reaction);

private:
    struct Attempt;
    static QCoro::Task<void> undoSwitch(std::shared_ptr<Attempt> attempt);
    QCoro::Task<bool> restore(QString email, QString password, std::optional<QString> method,
                              std::shared_ptr<Attempt> attempt);
    // The steps of restore, in its order.
    struct Restoring;
    QCoro::Task<Restoring> beginRestore(QString email, QString password, std::optional<QString> method, std::shared_ptr<Attempt> attempt);
    QCoro::Task<void> stageSwitch(Restoring &run, QString email, std::shared_ptr<Attempt> attempt);
    QCoro::Task<SyncResult> exchange(Restoring run, QString email, QString password, std::optional<QString> method);
    QCoro::Task<void> completeSwitch(const Restoring &run, QString email, QString password, std::optional<QString> method,
                                     std::shared_ptr<Attempt> attempt);
    QCoro::Task<std::optional<QString>> keepUid(const Restoring &run, const SyncResult &result);
    QCoro::Task<void> afterRestore(const Restoring &run, const SyncResult &result);
    QCoro::Task<void> restoreInterfaceLanguage(QString email, QString password, std::optional<QString> method);
    QCoro::Task<void> inferInterfaceFromCards(AppDatabasePtr db, QString target);
    // Every state change goes through here, so that waiters of runExclusive wake when loading ends.
    void moveTo(SyncControllerState next);
    void announceSuccess(const SyncSummary &summary);

    std::optional<qint64> _lastBackgroundMs;
    OneShot<> _leftLoading;
    std::vector<std::weak_ptr<const SuccessReaction>> _reactions;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

extern const NotifierProvider<SyncController> syncControllerProvider;

// Rows wait to go up because this device knows no password for the account (no keyring), or
// the server refused the saved one (changed on another device): the learner is told so once a
// run, where they look, with where to type it (the shell's notice; the account screen asks for
// the password). `count` grows by one for that one notice.
struct SyncWaitNotice {
    int count = 0;
    bool refused = false;
    bool operator==(const SyncWaitNotice &) const = default;
};
class SyncWaitNotices : public Notifier<SyncWaitNotice> {
public:
    SyncWaitNotice build() override { return {}; }
    // Once a run: later calls change nothing.
    void raise(bool refused)
    {
        if (state().count == 0)
            setState({1, refused});
    }
};
extern const NotifierProvider<SyncWaitNotices> syncWaitNoticesProvider;

// No sync_info row, an unreadable or zero last_sync, or a failing query: a first exchange.
QCoro::Task<bool> isFirstSynchronisation(AppDatabasePtr db);

const SyncResult &reportUnfinishedResync(const SyncResult &result);
void reportSavedPasswordRejected(const SyncControllerState &state);

// Calls `reaction` after every successful synchronisation (never for the data-with-nothing
// state an exclusive action leaves), until the build of `ref` is replaced or disposed. An
// exception from the reaction is logged and goes no further.
void onSyncSucceeded(Ref &ref, SyncController::SuccessReaction reaction);

} // namespace tolva
