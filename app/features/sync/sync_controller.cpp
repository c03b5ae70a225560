#include "features/sync/sync_controller.h"

#include "core/account/credential_store.h"
#include "core/analytics/analytics.h"
#include "core/app_config_providers.h"
#include "core/async.h"
#include "core/bootstrap/content_steps.h"
#include "core/boundary_warning.h"
#include "core/clock.h"
#include "core/database/database_errors.h"
#include "core/database/db_holder.h"
#include "core/log.h"
#include "core/storage/global_param_store.h"
#include "features/sync/sign_in_reports.h"
#include "features/languages/language_providers.h"
#include "features/languages/polish_target_flag.h"
#include "features/languages/professional_courses.h"
#include "features/languages/user_apps.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/sync/sync_runner.h"
#include "features/sync/sync_wire.h"

#include <QPointer>

namespace tolva {

namespace {

namespace sk = settings_keys;

const QString syncControllerTag = QStringLiteral("sync");
const QString changeEmailProcedureName = QStringLiteral("changeEmailProcedure");
// Where a state's error came from; kept with it as its trace.
const QString connectTrace = QStringLiteral("SyncController.connectAndRestore");
const QString savedAccountTrace = QStringLiteral("SyncController.syncWithSavedAccount");
const QString inferenceTrace = QStringLiteral("SyncController.inferInterfaceFromCards");

// The controller went away (its container was destroyed) while an operation awaited.
class SyncControllerGoneError : public StateError {
public:
    SyncControllerGoneError()
        : StateError(QStringLiteral("synchronisation interrompue : contrôleur détruit"))
    {
    }
};

void throwIfSyncControllerGone(const std::weak_ptr<int> &alive)
{
    if (alive.expired())
        throw SyncControllerGoneError();
}

bool isExternalSignIn(const std::optional<QString> &method)
{
    return method == QStringLiteral("apple") || method == QStringLiteral("fb");
}

} // namespace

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

// What connectAndRestore must undo when it fails after writing the account-switch trace.
struct SyncController::Attempt {
    AppDatabasePtr db;
    SettingsRepositoryPtr settings;
    std::optional<QString> previousVariable;
    bool traceWritten = false;
};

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
        auto restoring = restore(account, password, method, attempt);
        ok = co_await std::move(restoring);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return ok;
    if (alive.expired())
        co_return false;

    logError(syncControllerTag, QStringLiteral("connectAndRestore a échoué"), error, connectTrace);
    if (attempt->traceWritten) {
        try {
            auto rollingBack = rollbackChangeAccountInfo(attempt->db, attempt->settings, attempt->previousVariable);
            co_await std::move(rollingBack);
        } catch (...) {
            logError(syncControllerTag, QStringLiteral("rollback du changement de compte échoué"), std::current_exception());
        }
        if (alive.expired())
            co_return false;
    }
    moveTo(SyncControllerState::failed(error, connectTrace));
    co_return false;
}

QCoro::Task<bool> SyncController::restore(QString email, QString password, std::optional<QString> method,
                                          std::shared_ptr<Attempt> attempt)
{
    std::weak_ptr<int> alive = _alive;
    const auto live = [&alive] { throwIfSyncControllerGone(alive); };
    ProviderContainer &c = ref().container();
    const AppDatabasePtr db = c.read(appDatabaseProvider);
    // The course of this database: the exchange carries its rows, and only its rows come back.
    const Course course = c.read(courseProvider);
    const SettingsRepositoryPtr settings = c.read(settingsRepositoryProvider);
    const auto store = c.read(globalParamStoreProvider);
    attempt->db = db;
    attempt->settings = settings;

    auto readingVariable = settings->getVariable(sk::userEmail);
    const std::optional<QString> previousVariable = co_await std::move(readingVariable);
    live();
    attempt->previousVariable = previousVariable;
    auto readingAccount = readAccountEmail(*settings, *store);
    const std::optional<QString> accountEmail = co_await std::move(readingAccount);
    live();
    const std::optional<QString> previous = previousAccount(email, accountEmail, previousVariable);
    const bool accountSwitch = previous.has_value();

    const QString target = course.language;
    auto seeding = seedUiForTargetFromExplicit(*store, target);
    co_await std::move(seeding);
    live();
    auto readingUi = store->uiForTarget(target);
    const bool hasUi = (co_await std::move(readingUi)).has_value();
    live();

    auto restoringUi = restoreInterfaceLanguage(email, password, method);
    co_await std::move(restoringUi);
    live();

    if (accountSwitch) {
        // Marked before writing: a trace that stops half-way is undone like a whole one.
        attempt->traceWritten = true;
        auto writing = writeChangeAccountInfo(db, settings, email, *previous);
        co_await std::move(writing);
        live();
    }

    // The course changed while this attempt waited: the answer would be another course's rows
    // (the switch asks for an exchange of its own).
    if (c.read(courseProvider) != course || c.read(appDatabaseProvider) != db)
        throw StateError(QStringLiteral("course changed during the synchronisation: ") + course.code() + QStringLiteral(" → ") +
                         c.read(courseProvider).code());
    SyncInfoInput input;
    input.email = email;
    input.uiLocale = c.read(appLocaleProvider);
    input.course = course;
    input.config = c.read(appConfigProvider);
    input.nowMs = Clock::instance().nowMs();
    SqlDatabase handle(db->connection());
    auto building = buildSyncInfo(handle, std::move(input));
    SyncInfo info = co_await std::move(building);
    live();
    bool firstOrSwitch = accountSwitch;
    if (!firstOrSwitch) {
        auto checking = isFirstSynchronisation(db);
        firstOrSwitch = co_await std::move(checking);
        live();
    }

    SyncRunOptions options;
    options.authenticationMethod = method;
    options.email = email;
    options.info = std::move(info);
    options.isAccountSwitch = accountSwitch;
    options.password = password;
    options.timeoutMs = firstOrSwitch ? kSyncFirstOrSwitchLimitMs : kSyncLimitMs;
    const SyncRunner runner = c.read(syncRunnerProvider);
    auto running = runner(c, db, std::move(options));
    const SyncResult result = co_await std::move(running);
    live();
    reportUnfinishedResync(result);

    if (!result.ok) {
        if (attempt->traceWritten) {
            // Undone here, so that a failing rollback is logged without hiding the result.
            attempt->traceWritten = false;
            try {
                auto rollingBack = rollbackChangeAccountInfo(db, settings, previousVariable);
                co_await std::move(rollingBack);
            } catch (...) {
                logError(syncControllerTag, QStringLiteral("rollback du changement de compte échoué"), std::current_exception());
            }
            live();
        }
        moveTo(SyncControllerState::failed(std::make_exception_ptr(SyncFailure(result.code, result.message)), connectTrace));
        co_return false;
    }

    auto keeping = keepAccount(email, password, method);
    co_await std::move(keeping);
    live();

    std::optional<QString> uidText;
    if (const auto uid = result.uid())
        uidText = syncValueText(*uid);
    if (uidText) {
        auto writingLocal = settings->setLocalParam(sk::uid, *uidText);
        co_await std::move(writingLocal);
        live();
        auto readingUid = settings->getVariable(sk::uid);
        const bool hasUid = (co_await std::move(readingUid)).has_value();
        live();
        if (!hasUid) {
            auto writingUid = settings->setVariable(sk::uid, *uidText);
            co_await std::move(writingUid);
            live();
        }
        Analytics::instance().identifyUser(*uidText);
    }

    SyncSummary summary{result.sent, result.received, result.answer ? syncRowsPerTable(*result.answer) : std::vector<std::pair<QString, qint64>>{},
                        email, uidText};

    if (firstOrSwitch || result.receivedUserCards()) {
        auto reflecting = reflectUserCardsIntoCards(db, target, c.read(translationLanguageProvider));
        co_await std::move(reflecting);
        live();
    }
    if (!hasUi) {
        auto inferring = inferInterfaceFromCards(db, target);
        co_await std::move(inferring);
        live();
    }

    moveTo(SyncControllerState::data(summary));
    announceSuccess(summary);
    co_return true;
}

QCoro::Task<void> SyncController::restoreInterfaceLanguage(QString email, QString password, std::optional<QString> method)
{
    std::weak_ptr<int> alive = _alive;
    const auto live = [&alive] { throwIfSyncControllerGone(alive); };
    ProviderContainer &c = ref().container();
    const auto store = c.read(globalParamStoreProvider);
    const QString target = c.read(courseProvider).language;
    try {
        auto seeding = seedUiForTargetFromExplicit(*store, target);
        co_await std::move(seeding);
        live();
        auto readingUi = store->uiForTarget(target);
        if ((co_await std::move(readingUi)).has_value())
            co_return;
        live();
        auto fetching = fetchUserApps(method, email, password, c.read(appConfigProvider).syncServerUrl);
        const QList<UserApp> apps = co_await std::move(fetching);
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
        auto switching = c.readNotifier(languageSwitcherProvider).switchInterface(ui);
        co_await std::move(switching);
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
        auto counting = db->customSelect(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                                         QStringLiteral(" FROM user_card WHERE id <> 90000000"));
        const SqlRows rows = co_await std::move(counting);
        throwIfSyncControllerGone(alive);
        std::vector<std::pair<QString, int>> counts;
        for (const QString &code : supportedUiLanguageCodes())
            counts.emplace_back(code, rows.empty() ? 0 : int(rows.front().intValue(code)));
        const auto mother = inferMotherTongue(counts, contentLanguageCode(target));
        if (!mother || !supportedUiLanguageCodes().contains(*mother))
            co_return;
        auto switching = c.readNotifier(languageSwitcherProvider).switchInterface(*mother);
        co_await std::move(switching);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    if (alive.expired())
        throw SyncControllerGoneError();
    reportBoundaryWarning(QStringLiteral("account"), QStringLiteral("mother_tongue_inference_failed"), inferenceTrace, error);
}

QCoro::Task<std::optional<SyncController::SavedAccount>> SyncController::readSavedAccount()
{
    std::weak_ptr<int> alive = _alive;
    ProviderContainer &c = ref().container();
    const SettingsRepositoryPtr settings = c.read(settingsRepositoryProvider);
    const auto store = c.read(globalParamStoreProvider);
    const CredentialStorePtr credentials = c.read(credentialStoreProvider);
    SavedAccount saved;
    auto readingEmail = readAccountEmail(*settings, *store);
    saved.email = co_await std::move(readingEmail);
    // A keyring that fails (silent, locked) remembers nothing: the account screen asks for the
    // password rather than the request ending unanswered.
    try {
        auto readingPassword = credentials->password();
        saved.password = co_await std::move(readingPassword);
        auto readingMethod = credentials->authMethod();
        saved.method = co_await std::move(readingMethod);
    } catch (const PlatformError &) {
        logWarn(syncControllerTag, QStringLiteral("Mot de passe non lu dans le trousseau : ") + describeError(std::current_exception()).text);
        saved.password.reset();
        saved.method.reset();
    }
    if (alive.expired())
        co_return std::nullopt;
    co_return saved;
}

QCoro::Task<void> SyncController::syncInBackground()
{
    if (state().isLoading())
        co_return;
    std::weak_ptr<int> alive = _alive;
    std::optional<SavedAccount> saved;
    try {
        auto reading = readSavedAccount();
        saved = co_await std::move(reading);
    } catch (const DatabaseClosedError &) {
        // The database closed under the reading (the application ends, or the course changed,
        // which asks for a synchronisation of its own): nothing to synchronise from.
        co_return;
    }
    if (!saved || !saved->email || !saved->password)
        co_return;
    _lastBackgroundMs = Clock::instance().nowMs();
    auto connecting = connectAndRestore(*saved->email, *saved->password, saved->method);
    co_await std::move(connecting);
    if (alive.expired())
        co_return;
    reportSavedPasswordRejected(state());
}

QCoro::Task<void> SyncController::syncOnResume()
{
    if (_lastBackgroundMs && Clock::instance().nowMs() - *_lastBackgroundMs < kSyncResumeThrottleMs)
        co_return;
    auto syncing = syncInBackground();
    co_await std::move(syncing);
}

QCoro::Task<void> SyncController::syncWithSavedAccount()
{
    auto reading = readSavedAccount();
    const std::optional<SavedAccount> saved = co_await std::move(reading);
    if (!saved)
        co_return;
    if (!saved->email || !saved->password) {
        // Never over a running synchronisation or exclusive action: that state is the lock.
        if (!state().isLoading())
            moveTo(SyncControllerState::failed(std::make_exception_ptr(NoSavedAccountError(QStringLiteral("Aucun compte mémorisé"))),
                                               savedAccountTrace));
        co_return;
    }
    auto connecting = connectAndRestore(*saved->email, *saved->password, saved->method);
    co_await std::move(connecting);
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
        auto running = action();
        co_await std::move(running);
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive.expired())
        moveTo(SyncControllerState::data());
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<AccountTargetDecision> SyncController::accountTargetDecision(std::optional<QString> method, QString email,
                                                                         QString password)
{
    std::weak_ptr<int> alive = _alive;
    ProviderContainer &c = ref().container();
    const auto store = c.read(globalParamStoreProvider);
    const QString server = c.read(appConfigProvider).syncServerUrl;
    auto readingLanguage = store->currentLearningLanguage();
    const bool keepCurrent = (co_await std::move(readingLanguage)).has_value();
    throwIfSyncControllerGone(alive);
    auto readingHidden = c.readFuture(hiddenTargetLanguagesProvider);
    const QSet<QString> hidden = co_await std::move(readingHidden);
    throwIfSyncControllerGone(alive);
    std::optional<UserAppsFailure> failure;
    try {
        auto fetching = fetchUserApps(method, email, password, server);
        const QList<UserApp> apps = co_await std::move(fetching);
        throwIfSyncControllerGone(alive);
        reportSpecializedApps(detectSpecializedApps(apps));
        AccountTargetDecision out{decideLoginTarget(apps, c.read(courseProvider), keepCurrent, hidden),
                                  unservedSpecializedApps(apps)};
        co_return out;
    } catch (const UserAppsFailure &e) {
        failure = e;
    }
    reportUserAppsFailure(*failure, !keepCurrent, method);
    // A device with a course keeps it; the synchronisation itself reports a refused password.
    if (keepCurrent)
        co_return AccountTargetDecision{KeepCurrentTarget{}, SpecializedAppsInfo::none};
    // Without a connection the sign-in cannot go on whatever course is chosen: say so before
    // asking for one.
    const auto kind = failure->kind();
    if (failure->auth() || kind == UserAppsFailureKind::socket || kind == UserAppsFailureKind::timeout ||
        kind == UserAppsFailureKind::tls)
        throw *failure;
    co_return AccountTargetDecision{AskAnyTarget{*failure, hidden}, SpecializedAppsInfo::none};
}

void SyncController::failLoginBeforeSync(std::exception_ptr error)
{
    const ErrorInfo info = describeError(error);
    logWarn(syncControllerTag, QStringLiteral("login abandonné avant le sync : ") + info.text);
    if (state().isLoading())
        return;
    QString code = sync_codes::network;
    try {
        std::rethrow_exception(error);
    } catch (const UserAppsFailure &failure) {
        if (failure.auth())
            code = sync_codes::koAuth;
        else if (failure.status().value_or(0) >= 500)
            code = sync_codes::serverUnavailable;
    } catch (...) {
    }
    moveTo(SyncControllerState::failed(std::make_exception_ptr(SyncFailure(code, info.text)),
                                       QStringLiteral("SyncController.failLoginBeforeSync")));
}

QCoro::Task<void> SyncController::keepAccount(QString email, std::optional<QString> password,
                                                     std::optional<QString> method)
{
    std::weak_ptr<int> alive = _alive;
    ProviderContainer &c = ref().container();
    const SettingsRepositoryPtr settings = c.read(settingsRepositoryProvider);
    const auto store = c.read(globalParamStoreProvider);
    const CredentialStorePtr credentials = c.read(credentialStoreProvider);
    auto writingEmail = settings->setVariable(sk::userEmail, email);
    co_await std::move(writingEmail);
    // The keyring is the device's, not the server's: a keyring that refuses an item fails
    // neither the exchange nor the account (the password stays in memory for the run, and a
    // later start asks for it).
    const auto onDevice = [](QString what, std::function<QCoro::Task<void>()> write) -> QCoro::Task<void> {
        try {
            auto writing = write();
            co_await std::move(writing);
        } catch (const PlatformError &) {
            logWarn(syncControllerTag, what + QStringLiteral(" non gardé par le trousseau : ") + describeError(std::current_exception()).text);
        }
    };
    if (password) {
        auto saving = onDevice(QStringLiteral("Mot de passe"), [&] { return credentials->savePassword(*password, method); });
        co_await std::move(saving);
    }
    auto marking = onDevice(QStringLiteral("Onboarding terminé"), [&] { return store->markOnboardingDone(); });
    co_await std::move(marking);
    auto writingAccount = onDevice(QStringLiteral("E-mail du compte"), [&] { return store->setAccountEmail(email); });
    co_await std::move(writingAccount);
    throwIfSyncControllerGone(alive);
    c.invalidate(accountStateProvider);
}

QCoro::Task<AccountSetupOutcome> SyncController::registerAndSync(QString email, QString firstname, bool newsletter,
                                                                 QString password)
{
    std::weak_ptr<int> alive = _alive;
    ProviderContainer &c = ref().container();
    email = email.trimmed().toLower();
    const SettingsRepositoryPtr settings = c.read(settingsRepositoryProvider);
    const QString first = firstname.trimmed();
    if (!first.isEmpty()) {
        auto writing = settings->setLocalParam(sk::firstname, first);
        co_await std::move(writing);
    }
    auto writingTerms = settings->setLocalParam(sk::acceptTermsNewsletter, newsletter ? QStringLiteral("true") : QStringLiteral("false"));
    co_await std::move(writingTerms);
    throwIfSyncControllerGone(alive);

    RegistrationResult result;
    std::exception_ptr refused;
    try {
        auto registering = registerAccountOnServer(email, uiLanguageCode(c.read(appLocaleProvider)), newsletter, password,
                                                   QStringLiteral("iOS"), c.read(accountServersProvider));
        result = co_await std::move(registering);
    } catch (const RegistrationException &) {
        refused = std::current_exception();
    }
    throwIfSyncControllerGone(alive);
    if (refused) {
        if (!state().isLoading())
            moveTo(SyncControllerState::failed(refused, QStringLiteral("SyncController.registerAndSync")));
        std::rethrow_exception(refused);
    }
    if (!result.created)
        co_return AccountSetupOutcome::alreadyExists;
    if (result.uid) {
        auto writingUid = settings->setVariable(sk::uid, *result.uid);
        co_await std::move(writingUid);
        auto writingLocal = settings->setLocalParam(sk::uid, *result.uid);
        co_await std::move(writingLocal);
        throwIfSyncControllerGone(alive);
    }

    auto connecting = connectAndRestore(email, password);
    co_await std::move(connecting);
    throwIfSyncControllerGone(alive);
    const SyncControllerState after = state();

    // The account now exists on the server: keep it, with its password, so that the next
    // background synchronisation completes a first one that failed.
    auto keeping = keepAccount(email, password, std::nullopt);
    co_await std::move(keeping);
    if (newsletter) {
        auto subscribing = subscribeLearnerToNewsletter(&c, email, first);
        co_await std::move(subscribing);
        throwIfSyncControllerGone(alive);
    }
    if (after.hasError()) {
        RegistrationException failure(describeError(after.error).text);
        try {
            std::rethrow_exception(after.error);
        } catch (const SyncFailure &sync) {
            if (sync.code() == sync_codes::network || sync.code() == sync_codes::timeout)
                failure.markConnectionFailed();
        } catch (...) {
        }
        throw failure;
    }
    Analytics::instance().logAccountCreated();
    co_return AccountSetupOutcome::created;
}

QCoro::Task<ThirdPartyAccount> SyncController::setupAppleAccount(AppleCredential credential)
{
    ProviderContainer &c = ref().container();
    const QString ui = uiLanguageCode(c.read(appLocaleProvider));
    const ThirdPartyAccountSetup setup = c.read(thirdPartyAccountSetupProvider);
    const QString appName = c.read(appConfigProvider).syncAppName(c.read(courseProvider), true, ui);
    auto setting = setup(appName, credential.email, ui, credential.userIdentifier, QStringLiteral("apple"),
                         kThirdPartySetupTimeLimitMs, std::nullopt);
    co_return co_await std::move(setting);
}

QCoro::Task<bool> SyncController::signUpWithThirdParty(ThirdPartyAccount account, std::optional<QString> firstname,
                                                       std::optional<bool> newsletter)
{
    std::weak_ptr<int> alive = _alive;
    ProviderContainer &c = ref().container();
    const SettingsRepositoryPtr settings = c.read(settingsRepositoryProvider);
    const auto store = c.read(globalParamStoreProvider);
    auto readingAccount = readAccountEmail(*settings, *store);
    const std::optional<QString> accountEmail = co_await std::move(readingAccount);
    auto readingVariable = settings->getVariable(sk::userEmail);
    const std::optional<QString> variable = co_await std::move(readingVariable);
    throwIfSyncControllerGone(alive);
    const std::optional<QString> previous = previousAccount(account.email, accountEmail, variable);

    const bool busy = state().isLoading();
    bool ok = false;
    if (!busy) {
        auto connecting = connectAndRestore(account.email, account.generatedPassword, QStringLiteral("apple"));
        ok = co_await std::move(connecting);
        throwIfSyncControllerGone(alive);
    }
    if (!ok && !busy && !previous) {
        auto keeping = keepAccount(account.email, account.generatedPassword, QStringLiteral("apple"));
        co_await std::move(keeping);
    }
    if (newsletter) {
        auto writing = settings->setLocalParam(sk::acceptTermsNewsletter, *newsletter ? QStringLiteral("true") : QStringLiteral("false"));
        co_await std::move(writing);
        throwIfSyncControllerGone(alive);
        if (*newsletter) {
            auto subscribing = subscribeLearnerToNewsletter(&c, account.email, firstname.value_or(QString()).trimmed());
            co_await std::move(subscribing);
        }
    }
    if (ok)
        Analytics::instance().logAccountCreated();
    co_return ok;
}

const NotifierProvider<SyncController> syncControllerProvider(QStringLiteral("syncControllerProvider"));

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
    static const char *const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = date.date();
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(weekdays[d.dayOfWeek() - 1]), QLatin1String(months[d.month() - 1]))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.year());
}

QCoro::Task<void> writeChangeAccountInfo(AppDatabasePtr db, SettingsRepositoryPtr settings, QString newEmail,
                                         QString previous)
{
    const QDateTime now = Clock::instance().now();
    const QString trace = previous + QLatin1Char(';') + newEmail + QLatin1Char(';') + toJsDateString(now);
    const qint64 ms = now.toMSecsSinceEpoch();
    auto writingEmail = settings->setVariable(settings_keys::userEmail, newEmail);
    co_await std::move(writingEmail);
    auto inserting = db->customStatement(
        QStringLiteral("INSERT OR IGNORE INTO user_variable (name, value, last_modified_date) VALUES (?, ?, ?)"),
        changeEmailProcedureName, trace, ms);
    co_await std::move(inserting);
    auto updating = db->customStatement(QStringLiteral("UPDATE user_variable SET value = ?, last_modified_date = ? WHERE name = ?"),
                                        trace, ms, changeEmailProcedureName);
    co_await std::move(updating);
}

QCoro::Task<void> rollbackChangeAccountInfo(AppDatabasePtr db, SettingsRepositoryPtr settings,
                                            std::optional<QString> previousVariable)
{
    if (!previousVariable) {
        auto deleting = db->customStatement(QStringLiteral("DELETE FROM variable WHERE name = ?"), settings_keys::userEmail);
        co_await std::move(deleting);
    } else {
        auto restoring = settings->setVariable(settings_keys::userEmail, *previousVariable);
        co_await std::move(restoring);
    }
    auto deletingTrace = db->customStatement(QStringLiteral("DELETE FROM user_variable WHERE name = ?"), changeEmailProcedureName);
    co_await std::move(deletingTrace);
}

QCoro::Task<bool> isFirstSynchronisation(AppDatabasePtr db)
{
    SqlRows rows;
    try {
        auto reading = db->customSelect(QStringLiteral("SELECT last_sync FROM sync_info LIMIT 1"));
        rows = co_await std::move(reading);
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

const FutureProvider<AccountState> accountStateProvider(
    QStringLiteral("accountStateProvider"), [](Ref ref) -> QCoro::Task<AccountState> {
        const SettingsRepositoryPtr settings = ref.watch(settingsRepositoryProvider);
        const AppDatabasePtr db = ref.watch(appDatabaseProvider);
        const auto store = ref.read(globalParamStoreProvider);
        AccountState out;
        auto readingEmail = readAccountEmail(*settings, *store);
        out.email = co_await std::move(readingEmail);
        try {
            auto reading = db->customSelect(QStringLiteral("SELECT last_sync FROM sync_info LIMIT 1"));
            const SqlRows rows = co_await std::move(reading);
            if (!rows.empty()) {
                bool ok = false;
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
