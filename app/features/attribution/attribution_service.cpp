/*
 * Drives an attribution client according to the learner's privacy choice. start reads the choice,
 * gives the client consent, and then runs one detached start sequence: tracking authorisation,
 * deep-link hook, init, customer id, start. Every caller waits on that sequence's shared one-shot.
 * stop withdraws consent, stops the client and blocks any later start in this run. The detached
 * sequence reaches the service only through a shared pointer that the destructor nulls, so it
 * checks that pointer after each await. Also here are the recording client, the mapping of
 * deep-link values to routes, and the providers that build the service and pass the account
 * identifier.
 */
#include "features/attribution/attribution_service.h"

#include "features/product/app_config_providers.h"
#include "core/async.h"
#include "core/log.h"
#include "features/privacy/privacy_provider.h"
#include "features/sync/sync_controller.h"
#include "core/routing/router.h"

#include <QPointer>
#include <QUuid>

namespace tolva {

namespace {
const QString kAttributionLog = QStringLiteral("attribution");
}

// --- local client ------------------------------------------------------------------------------

LocalAttributionClient::LocalAttributionClient(bool trackingAuthorized)
    : trackingAuthorized(trackingAuthorized)
    , _deviceId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

QCoro::Task<bool> LocalAttributionClient::requestTrackingAuthorization()
{
    // Answers with the value given at construction, without prompting.
    co_return trackingAuthorized;
}

QCoro::Task<void> LocalAttributionClient::init()
{
    // Only counts the call; nothing else is initialised.
    ++inits;
    co_return;
}

QCoro::Task<void> LocalAttributionClient::logEvent(QString name, nlohmann::ordered_json values)
{
    events.emplace_back(std::move(name), std::move(values));
    co_return;
}

QCoro::Task<std::optional<QString>> LocalAttributionClient::deviceId()
{
    co_return _deviceId;
}

// Forwards to the callback registered through onDeepLink; a link delivered before any registration
// is dropped.
void LocalAttributionClient::deliverDeepLink(const QString &status, const std::optional<QVariantMap> &clickEvent)
{
    if (_deepLink)
        _deepLink(status, clickEvent);
}

// --- service -----------------------------------------------------------------------------------

AttributionService::AttributionService(std::shared_ptr<AttributionClient> client, ReadChoice readChoice, DeepLinkHandler onDeepLink)
    : _client(std::move(client))
    , _readChoice(std::move(readChoice))
    , _onDeepLink(std::move(onDeepLink))
{
}

QCoro::Task<void> AttributionService::start()
{
    std::optional<OneShot<>> pending;
    try {
        // A missing reader or no stored choice both count as no consent.
        const auto choice = _readChoice ? _readChoice() : std::nullopt;
        if (_stopped || !choice || !choice->adMeasurement)
            co_return;
        // Consent data is given on every call, even when a sequence is already pending. For
        // example, a later call after personalisation is turned off sends adsPersonalization
        // false.
        _client->setConsent(AttributionConsent{true, true, choice->adPersonalization});
        // Only the first call creates the sequence. Later calls, even after it has finished, share
        // its one-shot and return at once once it is set.
        if (!_pendingStart) {
            _pendingStart.emplace();
            const OneShot<> done = *_pendingStart;
            // The lambda is invoked immediately with copies of the self pointer, the client and
            // the one-shot, so the detached coroutine holds them in its own frame.
            startDetached([](std::shared_ptr<AttributionService *> self, std::shared_ptr<AttributionClient> client,
                             OneShot<> done) -> QCoro::Task<void> {
                co_await startSequence(self, client);
                done.set();
            }(_self, _client, done));
        }
        // Copied out so that the wait below happens outside the try.
        pending = _pendingStart;
    } catch (...) {
        logError(kAttributionLog, QStringLiteral("Consentement AppsFlyer"), std::current_exception());
    }
    if (pending)
        co_await pending->ready();
}

QCoro::Task<void> AttributionService::startSequence(std::shared_ptr<AttributionService *> self, std::shared_ptr<AttributionClient> client)
{
    std::exception_ptr failure;
    try {
        // Gives up in three cases: authorisation is refused, the service was destroyed during the
        // request, or it was stopped meanwhile.
        if (!co_await client->requestTrackingAuthorization() || !*self || (*self)->_stopped)
            co_return;
        // The callback holds only a weak reference, so a client keeping the callback does not keep
        // the self pointer alive.
        std::weak_ptr<AttributionService *> weak = self;
        client->onDeepLink([weak](const QString &status, const std::optional<QVariantMap> &clickEvent) {
            const auto held = weak.lock();
            // Only a "found" link with click data reaches the handler.
            if (!held || !*held || status != QLatin1String("found") || !clickEvent)
                return;
            if ((*held)->_onDeepLink)
                (*held)->_onDeepLink(*clickEvent);
        });
        auto initialising = client->init();
        co_await std::move(initialising);
        if (!*self)
            co_return;
        // Stopped while the client was initialising: it is not started.
        if ((*self)->_stopped)
            co_return;
        // An identifier given before the start is passed on here, before the client starts;
        // setCustomerUserId only stored it while the service was not started.
        if ((*self)->_customerId)
            client->setCustomerUserId(*(*self)->_customerId);
        client->start();
        (*self)->_started = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(kAttributionLog, QStringLiteral("Init AppsFlyer échouée"), failure);
}

void AttributionService::stop()
{
    // A start still on its way (authorisation, initialisation) is stopped too: the sequence
    // checks `_stopped` before it starts the client, and the consent it gave is withdrawn.
    const bool starting = _pendingStart && !_pendingStart->isSet();
    // Nothing to withdraw when the service never started in this run, so a start refused for lack
    // of consent leaves it startable.
    if (!_started && !starting)
        return;
    // _stopped is never cleared, so start returns early for the rest of the run.
    _stopped = true;
    _started = false;
    try {
        // Withdrawn consent keeps the GDPR flag but turns off both data usage and personalisation.
        _client->setConsent(AttributionConsent{true, false, false});
        _client->stop();
    } catch (...) {
        logError(kAttributionLog, QStringLiteral("Arrêt AppsFlyer échoué"), std::current_exception());
    }
}

void AttributionService::setCustomerUserId(const std::optional<QString> &id)
{
    // The same account identifier, given again after each synchronisation, is passed on only once.
    if (!id || id->isEmpty() || id == _customerId)
        return;
    _customerId = id;
    // While not started, the identifier is only stored for the start sequence.
    if (!_started)
        return;
    try {
        _client->setCustomerUserId(*id);
    } catch (...) {
        logError(kAttributionLog, QStringLiteral("setCustomerUserId échoué"), std::current_exception());
    }
}

QCoro::Task<void> AttributionService::logEvent(QString name, nlohmann::ordered_json values)
{
    // Events logged before the start or after stop are dropped, not queued.
    if (!_started)
        co_return;
    std::exception_ptr failure;
    try {
        co_await _client->logEvent(name, std::move(values));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(kAttributionLog, QStringLiteral("logEvent échoué (") + name + QLatin1Char(')'), failure);
}

QCoro::Task<std::optional<QString>> AttributionService::attributionId()
{
    if (!_started)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        // A failure of the client is logged and gives no value.
        co_return co_await _client->deviceId();
    } catch (...) {
        failure = std::current_exception();
    }
    logError(kAttributionLog, QStringLiteral("getAppsFlyerUID échoué"), failure);
    co_return std::nullopt;
}

// --- links and providers -----------------------------------------------------------------------

std::optional<QString> resolveAttributionDeepLink(const QVariantMap &parameters)
{
    static const std::pair<const char *, const char *> routes[] = {
        {"home", "/"}, {"learn", "/stack"}, {"explore", "/explore"}, {"progress", "/progress"}, {"settings", "/settings"}};
    // For example, " Explore " becomes "explore" and maps to "/explore". A missing parameter gives
    // an empty string and no route.
    const QString value = parameters.value(QStringLiteral("deep_link_value")).toString().trimmed().toLower();
    for (const auto &[key, route] : routes) {
        if (value == QLatin1String(key))
            return QString::fromLatin1(route);
    }
    return std::nullopt;
}

void followAttributionDeepLink(Router &router, const QVariantMap &parameters)
{
    if (const auto route = resolveAttributionDeepLink(parameters))
        router.go(*route);
}

const Provider<std::shared_ptr<AttributionClient>> attributionClientProvider(
    QStringLiteral("attributionClientProvider"), [](Ref &) -> std::shared_ptr<AttributionClient> { return std::make_shared<LocalAttributionClient>(); });

const Provider<std::shared_ptr<AttributionService>> attributionServiceProvider(
    QStringLiteral("attributionServiceProvider"), [](Ref &ref) {
        ref.watch(appConfigProvider);
        // The callbacks capture the container through a QPointer, so once it is gone the choice
        // reads as none and deep links are ignored.
        QPointer<ProviderContainer> container(&ref.container());
        auto service = std::make_shared<AttributionService>(
            ref.watch(attributionClientProvider),
            [container]() -> std::optional<PrivacyChoice> {
                return container ? container->read(privacyProvider) : std::nullopt;
            },
            [container](const QVariantMap &parameters) {
                if (container)
                    followAttributionDeepLink(*container->read(routerProvider), parameters);
            });
        // The consent's save starts and stops it (attributionSwitchOf below).
        return service;
    });

namespace {
QCoro::Task<void> startAttributionFor(std::shared_ptr<AttributionService> service)
{
    co_await service->start();
}
} // namespace

AttributionSwitch attributionSwitchOf(std::shared_ptr<AttributionService> service)
{
    AttributionSwitch out;
    // The switch holds the service by shared pointer, keeping it alive as long as the switch
    // exists.
    out.start = [service] { return startAttributionFor(service); };
    out.stop = [service] { service->stop(); };
    return out;
}

const Provider<bool> attributionCustomerIdProvider(QStringLiteral("attributionCustomerIdProvider"), [](Ref &ref) {
    QPointer<ProviderContainer> container(&ref.container());
    // Each successful synchronisation that carries an account identifier passes it on; the service
    // ignores repeats.
    onSyncSucceeded(ref, [container](const SyncSummary &summary) {
        if (container && summary.accountId)
            container->read(attributionServiceProvider)->setCustomerUserId(summary.accountId);
    });
    // The value carries no meaning; reading the provider is what installs the hook.
    return true;
});

} // namespace tolva
