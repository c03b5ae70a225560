#include "features/sync/sync_controller.h"

#include "features/account/credential_store.h"
#include "core/analytics/analytics.h"
#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "features/content/content_steps.h"
#include "core/boundary_warning.h"
#include "core/clock.h"
#include "core/database/database_errors.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "features/device_settings/global_param_store.h"
#include "features/languages/language_providers.h"
#include "features/account/professional_courses.h"
#include "features/account/user_apps.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/account/account_session.h"
#include "features/account/account_switch.h"
#include "features/sync/reconnect_sync.h"
#include "features/sync/sync_runner.h"
#include "features/sync/sync_answer_rows.h"
#include "features/sync/sync_wire.h"

#include <QPointer>

namespace tolva {

namespace {

namespace sk = settings_keys;

const QString syncControllerTag = QStringLiteral("sync");
// Where a state's error came from; kept with it as its trace.
const QString connectTrace = QStringLiteral("SyncController.connectAndRestore");
const QString savedAccountTrace = QStringLiteral("SyncController.syncWithSavedAccount");
const QString inferenceTrace = QStringLiteral("SyncController.inferInterfaceFromCards");

} // namespace

void throwIfSyncControllerGone(const std::weak_ptr<const int> &alive)
{
    if (alive.expired())
        throw SyncControllerGoneError();
}

std::optional<QString> SyncControllerState::failureCode() const
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const SyncFailure &failure) {
        return failure.code();
    } catch (...) {
    }
    return std::nullopt;
}

// What connectAndRestore must undo when it fails after an account switch began.
struct SyncController::Attempt {
    AppDatabasePtr db;
    SettingsRepositoryPtr settings;
    std::optional<QString> previousVariable;
    // The database was copied before the switch wrote anything (see account_switch.h).
    bool staged = false;
    bool traceWritten = false;
};

// A switch that did not complete leaves the device as it was before the attempt: the database
// becomes its copy again. Without a copy (or when it cannot be written back), the trace is undone.
QCoro::Task<void> SyncController::undoSwitch(std::shared_ptr<Attempt> attempt)
{
    const bool staged = std::exchange(attempt->staged, false);
    const bool traced = std::exchange(attempt->traceWritten, false);
    std::exception_ptr failure;
    if (staged) {
        try {
            co_await rollBackAccountSwitch(attempt->db);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        logError(syncControllerTag, QStringLiteral("rollback du changement de compte échoué"), failure);
    }
    if (!traced)
        co_return;
    try {
        co_await rollbackChangeAccountInfo(attempt->db, attempt->settings, attempt->previousVariable);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(syncControllerTag, QStringLiteral("rollback du changement de compte échoué"), failure);
}

SyncController::SyncController()
{
    _leftLoading.set();
}

SyncController::~SyncController() = default;

SyncControllerState SyncController::build()
{
    ref().listen(courseSwitchedProvider, [this](const int &) { startDetached(syncInBackground()); });
    return SyncControllerState::data();
}

void SyncController::moveTo(SyncControllerState next)
{
    const bool wasLoading = state().isLoading();
    if (next.isLoading() && !wasLoading)
        _leftLoading = OneShot<>();
    const bool leaves = wasLoading && !next.isLoading();
    setState(std::move(next));
    if (leaves)
        _leftLoading.set();
}

void SyncController::failUnlessBusy(std::exception_ptr error, QString trace)
{
    // Never over a running synchronisation or exclusive action: that state is the lock.
    if (!state().isLoading())
        moveTo(SyncControllerState::failed(std::move(error), std::move(trace)));
}

void SyncController::addSuccessReaction(std::weak_ptr<const SuccessReaction> reaction)
{
    std::erase_if(_reactions, [](const auto &r) { return r.expired(); });
    _reactions.push_back(std::move(reaction));
}

void SyncController::announceSuccess(const SyncSummary &summary)
{
    std::erase_if(_reactions, [](const auto &r) { return r.expired(); });
    if (_reactions.empty())
        return;
    // Delivered from the event loop, as the container delivers its listeners, but one call per
    // success: a later attempt that starts before the loop runs does not hide this one.
    QMetaObject::invokeMethod(
        &ref().container(),
        [reactions = _reactions, summary] {
            for (const auto &weak : reactions) {
                const auto reaction = weak.lock();
                if (!reaction)
                    continue;
                try {
                    (*reaction)(summary);
                } catch (...) {
                    logError(syncControllerTag, QStringLiteral("a post-sync reaction failed"), std::current_exception());
                }
            }
        },
        Qt::QueuedConnection);
}

QCoro::Task<bool> SyncController::connectAndRestore(QString email, QString password, std::optional<QString> method)
{
    const QString account = accountEmailFor(email, method);
    if (!isExternalSignIn(method))
        method.reset();
    // Tested and set before any await: this is the lock.
    if (state().isLoading())
        co_return false;
    moveTo(SyncControllerState::loading());

    std::weak_ptr<int> alive = _alive;
    auto attempt = std::make_shared<Attempt>();
    std::exception_ptr error;
    bool ok = false;
    try {
        ok = co_await restore(account, password, method, attempt);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return ok;
    if (alive.expired())
        co_return false;

    logError(syncControllerTag, QStringLiteral("connectAndRestore a échoué"), error, connectTrace);
    if (attempt->staged || attempt->traceWritten) {
        co_await undoSwitch(attempt);
        if (alive.expired())
            co_return false;
    }
    moveTo(SyncControllerState::failed(error, connectTrace));
    co_return false;
}

// What the steps of restore share.
struct SyncController::Restoring {
    AppDatabasePtr db;
    // The course of this database: the exchange carries its rows, and only its rows come back.
    Course course;
    SettingsRepositoryPtr settings;
    // The account left, for a switch.
    std::optional<QString> previous;
    bool accountSwitch = false;
    bool firstOrSwitch = false;
    bool hasUi = false;
};

QCoro::Task<bool> SyncController::restore(QString email, QString password, std::optional<QString> method,
                                          std::shared_ptr<Attempt> attempt)
{
    std::weak_ptr<int> alive = _alive;
    const auto live = [&alive] { throwIfSyncControllerGone(alive); };
    Restoring run = co_await beginRestore(email, password, method, attempt);
    live();
    co_await stageSwitch(run, email, attempt);
    live();
    const SyncResult result = co_await exchange(run, email, password, method);
    live();
    reportUnfinishedResync(result);

    if (!result.ok) {
        // Undone here, so that a failing rollback is logged without hiding the result.
        co_await undoSwitch(attempt);
        live();
        moveTo(SyncControllerState::failed(std::make_exception_ptr(SyncFailure(result.code, result.message)), connectTrace));
        co_return false;
    }

    co_await completeSwitch(run, email, password, method, attempt);
    live();
    const std::optional<QString> uidText = co_await keepUid(run, result);
    live();
    SyncSummary summary{result.sent, result.received, result.answer ? syncRowsPerTable(*result.answer) : std::vector<std::pair<QString, qint64>>{},
                        email, uidText};
    co_await afterRestore(run, result);
    live();

    moveTo(SyncControllerState::data(summary));
    announceSuccess(summary);
    co_return true;
}

// The database, course and accounts of this attempt, and the interface language.
QCoro::Task<SyncController::Restoring> SyncController::beginRestore(QString email, QString password, std::optional<QString> method,
                                                                    std::shared_ptr<Attempt> attempt)
{
    std::weak_ptr<int> alive = _alive;
    const auto live = [&alive] { throwIfSyncControllerGone(alive); };
    ProviderContainer &c = ref().container();
    Restoring run;
    run.db = c.read(appDatabaseProvider);
    run.course = c.read(courseProvider);
    run.settings = c.read(settingsRepositoryProvider);
    const auto store = c.read(globalParamStoreProvider);
    attempt->db = run.db;
    attempt->settings = run.settings;

    const std::optional<QString> previousVariable = co_await run.settings->getVariable(sk::userEmail);
    live();
    attempt->previousVariable = previousVariable;
    const std::optional<QString> accountEmail = co_await readAccountEmail(*run.settings, *store);
    live();
    run.previous = previousAccount(email, accountEmail, previousVariable);
    run.accountSwitch = run.previous.has_value();

    const QString target = run.course.language;
    co_await seedUiForTargetFromExplicit(*store, target);
    live();
    run.hasUi = (co_await LanguageChoiceKeys(*store).uiForTarget(target)).has_value();
    live();

    co_await restoreInterfaceLanguage(email, password, method);
    live();
    co_return run;
}

// A first synchronisation or a switch: all or nothing (another account's rows must not stay after
// an attempt that did not end).
QCoro::Task<void> SyncController::stageSwitch(Restoring &run, QString email, std::shared_ptr<Attempt> attempt)
{
    std::weak_ptr<int> alive = _alive;
    const auto live = [&alive] { throwIfSyncControllerGone(alive); };
    run.firstOrSwitch = run.accountSwitch;
    if (!run.firstOrSwitch) {
        run.firstOrSwitch = co_await isFirstSynchronisation(run.db);
        live();
    }
    if (run.firstOrSwitch) {
        // The database is copied before the run writes anything.
        co_await beginAccountSwitch(run.db, run.previous.value_or(QString()), email);
        attempt->staged = true;
        live();
    }
    if (run.accountSwitch) {
        // Marked before writing: a trace that stops half-way is undone like a whole one.
        attempt->traceWritten = true;
        co_await writeChangeAccountInfo(run.db, run.settings, email, *run.previous);
        live();
    }
}

// The run of exchanges (syncRunnerProvider) for this course's database.
QCoro::Task<SyncResult> SyncController::exchange(Restoring run, QString email, QString password, std::optional<QString> method)
{
    std::weak_ptr<int> alive = _alive;
    const auto live = [&alive] { throwIfSyncControllerGone(alive); };
    ProviderContainer &c = ref().container();
    // The course changed while this attempt waited: the answer would be another course's rows
    // (the switch asks for an exchange of its own).
    if (c.read(courseProvider) != run.course || c.read(appDatabaseProvider) != run.db)
        throw StateError(QStringLiteral("course changed during the synchronisation: ") + run.course.code() + QStringLiteral(" → ") +
                         c.read(courseProvider).code());
    SyncInfoInput input;
    input.email = email;
    input.uiLocale = c.read(appLocaleProvider);
    input.course = run.course;
    input.config = c.read(appConfigProvider);
    input.nowMs = Clock::instance().nowMs();
    SqlDatabase handle(run.db->connection());
    SyncInfo info = co_await buildSyncInfo(handle, std::move(input));
    live();

    SyncRunOptions options;
    options.authenticationMethod = method;
    options.email = email;
    options.info = std::move(info);
    options.isAccountSwitch = run.accountSwitch;
    options.password = password;
    options.timeoutMs = run.firstOrSwitch ? kSyncFirstOrSwitchLimitMs : kSyncLimitMs;
    const SyncRunner runner = c.read(syncRunnerProvider);
    co_return co_await runner(c, run.db, std::move(options));
}

// The switch completed: the device records the new account at once, then lets the copy go
// (a start between the two finds the new account recorded: see recoverAccountSwitch).
QCoro::Task<void> SyncController::completeSwitch(const Restoring &run, QString email, QString password, std::optional<QString> method,
                                                 std::shared_ptr<Attempt> attempt)
{
    std::weak_ptr<int> alive = _alive;
    const auto live = [&alive] { throwIfSyncControllerGone(alive); };
    co_await keepAccount(&ref().container(), email, password, method);
    live();
    if (std::exchange(attempt->staged, false)) {
        attempt->traceWritten = false;
        co_await completeAccountSwitch(run.db);
        live();
    }
}

// The account's uid from the answer, kept and told to analytics.
QCoro::Task<std::optional<QString>> SyncController::keepUid(const Restoring &run, const SyncResult &result)
{
    std::weak_ptr<int> alive = _alive;
    const auto live = [&alive] { throwIfSyncControllerGone(alive); };
    std::optional<QString> uidText;
    if (const auto uid = result.uid())
        uidText = syncValueText(*uid);
    if (uidText) {
        co_await run.settings->setLocalParam(sk::uid, *uidText);
        live();
        const bool hasUid = (co_await run.settings->getVariable(sk::uid)).has_value();
        live();
        if (!hasUid) {
            co_await run.settings->setVariable(sk::uid, *uidText);
            live();
        }
        ref().container().read(analyticsProvider)->identifyUser(*uidText);
    }
    co_return uidText;
}

// The learner's own cards into the course's cards, and an interface language from them when none
// was chosen.
QCoro::Task<void> SyncController::afterRestore(const Restoring &run, const SyncResult &result)
{
    std::weak_ptr<int> alive = _alive;
    const auto live = [&alive] { throwIfSyncControllerGone(alive); };
    const QString target = run.course.language;
    if (run.firstOrSwitch || result.receivedUserCards()) {
        co_await reflectUserCardsIntoCards(run.db, target, ref().container().read(translationLanguageProvider));
        live();
    }
    if (!run.hasUi) {
        co_await inferInterfaceFromCards(run.db, target);
        live();
    }
}

QCoro::Task<void> SyncController::restoreInterfaceLanguage(QString email, QString password, std::optional<QString> method)
{
    std::weak_ptr<int> alive = _alive;
    const auto live = [&alive] { throwIfSyncControllerGone(alive); };
    ProviderContainer &c = ref().container();
    const auto store = c.read(globalParamStoreProvider);
    const QString target = c.read(courseProvider).language;
    try {
        co_await seedUiForTargetFromExplicit(*store, target);
        live();
        if ((co_await LanguageChoiceKeys(*store).uiForTarget(target)).has_value())
            co_return;
        live();
        const QList<UserApp> apps = co_await fetchUserApps(method, email, password, c.read(appConfigProvider).syncServerUrl);
        live();
        if (apps.isEmpty())
            co_return;
        const QString code = contentLanguageCode(target);
        const Course course = c.read(courseProvider);
        auto app = std::find_if(apps.begin(), apps.end(), [&](const UserApp &a) { return a.course() == course; });
        if (app == apps.end())
            app = std::find_if(apps.begin(), apps.end(), [&](const UserApp &a) { return a.lng == code; });
        if (app == apps.end() || !app->source)
            co_return;
        const QString ui = *app->source;
        if (!supportedUiLanguageCodes().contains(ui) || ui == uiLanguageCode(c.read(appLocaleProvider)))
            co_return;
        co_await c.readNotifier(languageSwitcherProvider).switchInterface(ui);
    } catch (const UserAppsFailure &) {
        // Without the account's courses the synchronisation goes on in the current interface.
    }
}

QCoro::Task<void> SyncController::inferInterfaceFromCards(AppDatabasePtr db, QString target)
{
    std::weak_ptr<int> alive = _alive;
    ProviderContainer &c = ref().container();
    std::exception_ptr error;
    try {
        if (uiLanguageCode(c.read(appLocaleProvider)) != target)
            co_return;
        QStringList columns;
        for (const QString &code : supportedUiLanguageCodes())
            columns << QStringLiteral("COUNT(%1) AS %1").arg(code);
        // The codes are our own constants, never outside text.
        const SqlRows rows = co_await db->customSelect(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                                       QStringLiteral(" FROM user_card WHERE id <> 90000000"));
        throwIfSyncControllerGone(alive);
        std::vector<std::pair<QString, int>> counts;
        for (const QString &code : supportedUiLanguageCodes())
            counts.emplace_back(code, rows.empty() ? 0 : int(rows.front().intValue(code)));
        const auto mother = inferMotherTongue(counts, contentLanguageCode(target));
        if (!mother || !supportedUiLanguageCodes().contains(*mother))
            co_return;
        co_await c.readNotifier(languageSwitcherProvider).switchInterface(*mother);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    if (alive.expired())
        throw SyncControllerGoneError();
    reportBoundaryWarning(QStringLiteral("account"), QStringLiteral("mother_tongue_inference_failed"), inferenceTrace, error);
}

QCoro::Task<void> SyncController::syncInBackground()
{
    if (state().isLoading())
        co_return;
    std::weak_ptr<int> alive = _alive;
    SavedAccount saved;
    try {
        saved = co_await readSavedAccount(ref().container());
    } catch (const DatabaseClosedError &) {
        // The database closed under the reading (the application ends, or the course changed,
        // which asks for a synchronisation of its own): nothing to synchronise from.
        co_return;
    }
    if (alive.expired() || !saved.email)
        co_return;
    if (!saved.password) {
        // No keyring kept it: what this device changed waits until the learner types it.
        bool waiting = false;
        try {
            waiting = co_await hasUnsyncedChanges(ref().container().read(appDatabaseProvider));
        } catch (const DatabaseClosedError &) {
        }
        if (waiting && !alive.expired())
            ref().container().readNotifier(syncWaitNoticesProvider).raise(false);
        co_return;
    }
    _lastBackgroundMs = Clock::instance().nowMs();
    co_await connectAndRestore(*saved.email, *saved.password, saved.method);
    if (alive.expired())
        co_return;
    reportSavedPasswordRejected(state());
    if (state().failureCode() == sync_codes::koAuth)
        ref().container().readNotifier(syncWaitNoticesProvider).raise(true);
}

QCoro::Task<void> SyncController::syncOnResume()
{
    if (_lastBackgroundMs && Clock::instance().nowMs() - *_lastBackgroundMs < kSyncResumeThrottleMs)
        co_return;
    co_await syncInBackground();
}

QCoro::Task<void> SyncController::syncWithSavedAccount()
{
    std::weak_ptr<int> alive = _alive;
    const SavedAccount saved = co_await readSavedAccount(ref().container());
    if (alive.expired())
        co_return;
    if (!saved.email || !saved.password) {
        failUnlessBusy(std::make_exception_ptr(NoSavedAccountError(QStringLiteral("Aucun compte mémorisé"))), savedAccountTrace);
        co_return;
    }
    co_await connectAndRestore(*saved.email, *saved.password, saved.method);
}

QCoro::Task<void> SyncController::runExclusive(std::function<QCoro::Task<void>()> action)
{
    std::weak_ptr<int> alive = _alive;
    // Checked again after every wake-up and set without an await in between: of two waiters
    // woken by the same end of loading, only the first runs; the other waits again.
    while (state().isLoading()) {
        const OneShot<> left = _leftLoading;
        co_await left.ready();
        if (alive.expired())
            throw SyncControllerGoneError();
    }
    moveTo(SyncControllerState::loading());
    std::exception_ptr error;
    try {
        co_await action();
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive.expired())
        moveTo(SyncControllerState::data());
    if (error)
        std::rethrow_exception(error);
}

const NotifierProvider<SyncController> syncControllerProvider(QStringLiteral("syncControllerProvider"));
const NotifierProvider<SyncWaitNotices> syncWaitNoticesProvider(QStringLiteral("syncWaitNoticesProvider"));

QCoro::Task<bool> isFirstSynchronisation(AppDatabasePtr db)
{
    SqlRows rows;
    try {
        rows = co_await db->customSelect(QStringLiteral("SELECT last_sync FROM sync_info LIMIT 1"));
    } catch (...) {
        co_return true;
    }
    if (rows.empty())
        co_return true;
    const SqlValue &value = rows.front().at(0);
    if (value.isNull())
        co_return true;
    if (value.isInteger())
        co_return value.integer() == 0;
    bool ok = false;
    const qint64 parsed = value.toOptionalText().value_or(QString()).toLongLong(&ok);
    co_return !ok || parsed == 0;
}

const SyncResult &reportUnfinishedResync(const SyncResult &result)
{
    if (result.ok && (result.serverShouldSendAllData() || result.clientShouldSendAllData()))
        reportBoundaryWarning(QStringLiteral("sync"), QStringLiteral("still_inconsistent_after_resyncs"), connectTrace);
    return result;
}

void reportSavedPasswordRejected(const SyncControllerState &state)
{
    if (state.hasError() && state.failureCode() == sync_codes::koAuth)
        reportBoundaryWarning(QStringLiteral("sync"), QStringLiteral("saved_password_rejected"), state.stackTrace, state.error);
}

void onSyncSucceeded(Ref &ref, SyncController::SuccessReaction reaction)
{
    auto held = std::make_shared<const SyncController::SuccessReaction>(std::move(reaction));
    ref.readNotifier(syncControllerProvider).addSuccessReaction(held);
    // The build keeps the reaction alive; replacing or disposing it lets the reaction go.
    ref.onDispose([held]() mutable { held.reset(); });
}

} // namespace tolva
