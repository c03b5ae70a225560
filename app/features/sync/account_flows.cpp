/*
 * Runs the account flows that lead to a synchronisation, each over the container's SyncController.
 * Every coroutine takes the controller's lifetime handle before its first await and checks it with
 * throwIfSyncControllerGone after each await, so a controller that went away ends the flow before
 * it is touched again. Settings, analytics and the account's server calls are read from the same
 * container. accountTargetDecision and failLoginBeforeSync serve a sign-in before its exchange,
 * while registerAndSync and signUpWithThirdParty end in connectAndRestore and keep the account on
 * the device when the first exchange may need to be completed later.
 */
#include "features/sync/account_flows.h"

#include "features/account/credential_store.h"
#include "core/analytics/analytics.h"
#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "core/log.h"
#include "features/device_settings/global_param_store.h"
#include "features/languages/language_providers.h"
#include "features/languages/polish_target_flag.h"
#include "features/account/user_apps.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/account/account_session.h"
#include "features/account/sign_in_reports.h"
#include "features/sync/sync_controller.h"

namespace tolva {

namespace {

namespace sk = settings_keys;

// Tag of the warning lines this file writes.
const QString accountFlowsTag = QStringLiteral("sync");

} // namespace

QCoro::Task<AccountTargetDecision> accountTargetDecision(ProviderContainer &container, std::optional<QString> method,
                                                         QString email, QString password)
{
    ProviderContainer &c = container;
    SyncController &controller = c.readNotifier(syncControllerProvider);
    // Weak view of the controller's lifetime: once it expires, every later
    // throwIfSyncControllerGone throws, so nothing after an await reaches a destroyed controller.
    const std::weak_ptr<const int> alive = controller.lifetime();
    const auto store = c.read(globalParamStoreProvider);
    const QString server = c.read(appConfigProvider).syncServerUrl;
    // A stored current learning language means the device already has a course; that decides both
    // the keep-current path and the failure path below.
    const bool keepCurrent = (co_await LanguageChoiceKeys(*store).currentLearningLanguage()).has_value();
    throwIfSyncControllerGone(alive);
    const QSet<QString> hidden = co_await c.readFuture(hiddenTargetLanguagesProvider);
    throwIfSyncControllerGone(alive);
    // The failure is kept so it can be reported and rethrown after the try block; any other
    // exception from the fetch passes through untouched.
    std::optional<UserAppsFailure> failure;
    try {
        const QList<UserApp> apps = co_await fetchUserApps(method, email, password, server);
        throwIfSyncControllerGone(alive);
        reportSpecializedApps(*c.read(analyticsProvider), detectSpecializedApps(apps));
        AccountTargetDecision out{decideLoginTarget(apps, c.read(courseProvider), keepCurrent, hidden),
                                  unservedSpecializedApps(apps)};
        co_return out;
    } catch (const UserAppsFailure &e) {
        failure = e;
    }
    // Reached only when the account's list could not be read; the third argument says whether this
    // is a fresh install.
    reportUserAppsFailure(*c.read(analyticsProvider), *failure, !keepCurrent, method);
    // A device with a course keeps it; the synchronisation itself reports a refused password.
    if (keepCurrent)
        co_return AccountTargetDecision{KeepCurrentTarget{}, SpecializedAppsInfo::none};
    // Without a connection the sign-in cannot go on whatever course is chosen: say so before
    // asking for one.
    const auto kind = failure->kind();
    // Example: a failure with auth() set, or a socket, timeout or TLS failure, is rethrown even on
    // a fresh install. Any other kind, such as a server error, lets the learner pick any course,
    // with the hidden languages passed along.
    if (failure->auth() || kind == UserAppsFailureKind::socket || kind == UserAppsFailureKind::timeout ||
        kind == UserAppsFailureKind::tls)
        throw *failure;
    co_return AccountTargetDecision{AskAnyTarget{*failure, hidden}, SpecializedAppsInfo::none};
}

void failLoginBeforeSync(ProviderContainer &container, std::exception_ptr error)
{
    const ErrorInfo info = describeError(error);
    logWarn(accountFlowsTag, QStringLiteral("login abandonné avant le sync : ") + info.text);
    SyncController &controller = container.readNotifier(syncControllerProvider);
    // A synchronisation that is already loading owns the state, so the abandoned sign-in only
    // logs.
    if (controller.state().isLoading())
        return;
    // Network is the default. A UserAppsFailure with auth() set becomes koAuth, and one with a
    // status of 500 or more becomes serverUnavailable. A missing status reads 0 and stays network,
    // as does any other exception. Example: 503 gives serverUnavailable, 404 gives network.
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
    // The described text travels inside a SyncFailure with the chosen code; the second string
    // names the caller.
    controller.failUnlessBusy(std::make_exception_ptr(SyncFailure(code, info.text)), QStringLiteral("SyncController.failLoginBeforeSync"));
}

QCoro::Task<AccountSetupOutcome> registerAndSync(ProviderContainer &container, QString email, QString firstname,
                                                 bool newsletter, QString password)
{
    ProviderContainer &c = container;
    SyncController &controller = c.readNotifier(syncControllerProvider);
    const std::weak_ptr<const int> alive = controller.lifetime();
    // The address is trimmed and lower-cased before it is stored or sent, so later comparisons
    // meet one spelling.
    email = email.trimmed().toLower();
    const SettingsRepositoryPtr settings = c.read(settingsRepositoryProvider);
    const QString first = firstname.trimmed();
    // The first name is stored only when it is non-empty after trimming; the newsletter choice is
    // always stored, as the text "true" or "false".
    if (!first.isEmpty()) {
        co_await settings->setLocalParam(sk::firstname, first);
    }
    co_await settings->setLocalParam(sk::acceptTermsNewsletter, newsletter ? QStringLiteral("true") : QStringLiteral("false"));
    throwIfSyncControllerGone(alive);

    RegistrationResult result;
    // A refusal is caught so the controller's state can carry it before it is rethrown; the
    // lifetime check runs first, so a vanished controller reports that instead.
    std::exception_ptr refused;
    try {
        result = co_await registerAccountOnServer(email, uiLanguageCode(c.read(appLocaleProvider)), newsletter, password,
                                                  QStringLiteral("iOS"), c.read(accountServersProvider));
    } catch (const RegistrationException &) {
        refused = std::current_exception();
    }
    throwIfSyncControllerGone(alive);
    if (refused) {
        controller.failUnlessBusy(refused, QStringLiteral("SyncController.registerAndSync"));
        std::rethrow_exception(refused);
    }
    // The server answered without creating the account: nothing is synchronised or kept.
    if (!result.created)
        co_return AccountSetupOutcome::alreadyExists;
    // A uid the server returned is written both as a variable and as a local parameter.
    if (result.uid) {
        co_await settings->setVariable(sk::uid, *result.uid);
        co_await settings->setLocalParam(sk::uid, *result.uid);
        throwIfSyncControllerGone(alive);
    }

    // Its result is not used; the state read right after it tells whether the first exchange
    // failed.
    co_await controller.connectAndRestore(email, password);
    throwIfSyncControllerGone(alive);
    const SyncControllerState after = controller.state();

    // The account now exists on the server: keep it, with its password, so that the next
    // background synchronisation completes a first one that failed.
    co_await keepAccount(&c, email, password, std::nullopt);
    throwIfSyncControllerGone(alive);
    if (newsletter) {
        co_await subscribeLearnerToNewsletter(&c, email, first);
        throwIfSyncControllerGone(alive);
    }
    // A failed first exchange still throws, but only after the account was kept and the newsletter
    // handled. A SyncFailure coded network or timeout marks the exception as a connection failure;
    // any other error leaves it unmarked.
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
    // Account creation is logged only once the first exchange succeeded.
    c.read(analyticsProvider)->logAccountCreated();
    co_return AccountSetupOutcome::created;
}

QCoro::Task<ThirdPartyAccount> setupAppleAccount(ProviderContainer &container, AppleCredential credential)
{
    ProviderContainer &c = container;
    const QString ui = uiLanguageCode(c.read(appLocaleProvider));
    const ThirdPartyAccountSetup setup = c.read(thirdPartyAccountSetupProvider);
    // The application name comes from the configuration for the current course and the interface
    // language; it is sent along with the credential's e-mail and user identifier.
    const QString appName = c.read(appConfigProvider).syncAppName(c.read(courseProvider), true, ui);
    co_return co_await setup(appName, credential.email, ui, credential.userIdentifier, QStringLiteral("apple"),
                             kThirdPartySetupTimeLimitMs, std::nullopt);
}

QCoro::Task<bool> signUpWithThirdParty(ProviderContainer &container, ThirdPartyAccount account,
                                       std::optional<QString> firstname, std::optional<bool> newsletter)
{
    ProviderContainer &c = container;
    SyncController &controller = c.readNotifier(syncControllerProvider);
    const std::weak_ptr<const int> alive = controller.lifetime();
    const SettingsRepositoryPtr settings = c.read(settingsRepositoryProvider);
    const auto store = c.read(globalParamStoreProvider);
    const std::optional<QString> accountEmail = co_await readAccountEmail(*settings, *store);
    const std::optional<QString> variable = co_await settings->getVariable(sk::userEmail);
    throwIfSyncControllerGone(alive);
    // Compares the new account's e-mail with the stored account e-mail and the userEmail variable;
    // the result decides below whether the account is kept.
    const std::optional<QString> previous = previousAccount(account.email, accountEmail, variable);

    // While a synchronisation is loading no connection is started, and ok stays false.
    const bool busy = controller.state().isLoading();
    bool ok = false;
    if (!busy) {
        ok = co_await controller.connectAndRestore(account.email, account.generatedPassword, QStringLiteral("apple"));
        throwIfSyncControllerGone(alive);
    }
    // The account is kept only when this call's own exchange failed, none was already running and
    // no previous account was found, so that a later exchange can complete it.
    if (!ok && !busy && !previous) {
        co_await keepAccount(&c, account.email, account.generatedPassword, QStringLiteral("apple"));
        throwIfSyncControllerGone(alive);
    }
    // The newsletter setting is written only when the caller gave a choice, and the subscription
    // is made only on true, with the first name trimmed (empty when absent).
    if (newsletter) {
        co_await settings->setLocalParam(sk::acceptTermsNewsletter, *newsletter ? QStringLiteral("true") : QStringLiteral("false"));
        throwIfSyncControllerGone(alive);
        if (*newsletter) {
            co_await subscribeLearnerToNewsletter(&c, account.email, firstname.value_or(QString()).trimmed());
        }
    }
    // Creation is logged only after a successful exchange.
    if (ok)
        c.read(analyticsProvider)->logAccountCreated();
    co_return ok;
}

} // namespace tolva
