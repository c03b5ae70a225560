/*
 * PushMessaging keeps subscribed topics in memory, grants permission on request and forwards
 * delivered messages to registered callbacks, while one process-wide function receives background
 * messages. PushService connects those callbacks at init, stores the messaging token, keeps the
 * device subscribed to one language topic plus "all", and passes tapped links through a stored
 * pending deep link so that each is performed once. Foreground messages that have text go to
 * ForegroundPushPresenter, which holds the shown push as state until the learner answers. The
 * provider's callbacks hold only a guarded container pointer and do nothing once it is gone,
 * except the settings reader, which throws.
 */
#include "features/notifications/push_service.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/routing/router.h"

#include <QPointer>

#include <algorithm>

namespace tolva {

namespace {
// One handler is shared by every PushMessaging instance; registering a new one replaces the
// previous one.
PushMessaging::BackgroundHandler g_pushBackgroundHandler = nullptr;
} // namespace

void PushMessaging::registerBackgroundHandler(BackgroundHandler handler)
{
    g_pushBackgroundHandler = handler;
}

QCoro::Task<bool> PushMessaging::requestPermission()
{
    // Permission is granted at once and remembered; refreshToken checks this flag.
    _authorized = true;
    co_return true;
}

void PushMessaging::throwPendingTopicFailure()
{
    // A stored failure is raised once, by the next topic call, and then cleared, so the call after
    // that goes through.
    if (auto failure = std::exchange(_topicFailure, std::nullopt))
        throw std::runtime_error(failure->toStdString());
}

QCoro::Task<void> PushMessaging::subscribeToTopic(QString topic)
{
    throwPendingTopicFailure();
    // Subscribing twice to the same topic keeps one entry.
    if (!_topics.contains(topic))
        _topics << topic;
    co_return;
}

QCoro::Task<void> PushMessaging::unsubscribeFromTopic(QString topic)
{
    throwPendingTopicFailure();
    _topics.removeAll(topic);
    co_return;
}

QStringList PushMessaging::topics() const
{
    QStringList sorted = _topics;
    sorted.sort();
    return sorted;
}

void PushMessaging::deliverForeground(const PushMessage &message)
{
    if (_foreground)
        _foreground(message);
}

void PushMessaging::deliverOpened(const PushMessage &message)
{
    if (_opened)
        _opened(message);
}

void PushMessaging::deliverBackground(const PushMessage &message)
{
    // Only the message id reaches the background handler.
    if (g_pushBackgroundHandler)
        g_pushBackgroundHandler(message.messageId);
}

const Provider<PushMessagingPtr> pushMessagingProvider(QStringLiteral("pushMessagingProvider"),
                                                       [](Ref &) { return std::make_shared<PushMessaging>(); });

void firebaseMessagingBackgroundHandler(const QString &messageId)
{
    logInfo(QStringLiteral("push"), QStringLiteral("Message background reçu: ") + messageId);
}

PushService::PushService(SettingsReader settings, PushMessagingPtr messaging, OpenCallback open, ForegroundCallback foreground)
    : _settings(std::move(settings))
    , _messaging(std::move(messaging))
    , _open(std::move(open))
    , _foreground(std::move(foreground))
{
}

QCoro::Task<void> PushService::init()
{
    // The callbacks capture a weak pointer so messaging never keeps the service alive.
    // weak_from_this needs the service to be owned by a shared_ptr, as the provider does.
    std::weak_ptr<PushService> weak = weak_from_this();
    _messaging->onMessage([weak](const PushMessage &m) {
        if (auto self = weak.lock())
            startDetached(self->handleForegroundMessage(m));
    });
    _messaging->onMessageOpenedApp([weak](const PushMessage &m) {
        if (auto self = weak.lock())
            startDetached(self->handleMessage(m));
    });
    _messaging->onTokenRefresh([weak](const QString &token) {
        if (auto self = weak.lock())
            startDetached(self->_settings()->setLocalParam(settings_keys::fcmToken, token));
    });
    // The order is: a message that opened the application, then any link stored before, then the
    // token.
    if (auto initial = _messaging->takeInitialMessage())
        co_await handleMessage(*initial);
    co_await consumePendingDeeplink();
    co_await refreshToken();
}

QCoro::Task<void> PushService::enableAndRegister()
{
    co_await _messaging->requestPermission();
    co_await refreshToken();
}

QCoro::Task<void> PushService::refreshToken()
{
    // Nothing is stored before permission is granted, and nothing is written when there is no
    // token.
    if (!_messaging->authorized())
        co_return;
    const auto token = _messaging->token();
    if (token)
        co_await _settings()->setLocalParam(settings_keys::fcmToken, *token);
}

QCoro::Task<void> PushService::syncLanguageTopic(QString language)
{
    const auto topic = fcmLanguageTopic(language);
    if (!topic)
        co_return;
    std::exception_ptr failure;
    try {
        const SettingsRepositoryPtr settings = _settings();
        const auto previous = co_await settings->localParam(settings_keys::fcmLangTopic);
        // When the device is already on this topic, no calls are made, so repeated start-ups do
        // not subscribe again.
        if (previous == topic)
            co_return;
        if (previous && !previous->isEmpty())
            co_await _messaging->unsubscribeFromTopic(*previous);
        co_await _messaging->subscribeToTopic(*topic);
        co_await _messaging->subscribeToTopic(QStringLiteral("all"));
        // The stored topic is written last, so a failure keeps the old value and the next sync
        // tries again.
        co_await settings->setLocalParam(settings_keys::fcmLangTopic, *topic);
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures only produce a warning and never reach the caller.
    if (failure)
        logWarn(QStringLiteral("push"), QStringLiteral("topic langue « ") + *topic + QStringLiteral(" » non souscrit: ") +
                                            describeError(failure).text);
}

QCoro::Task<void> PushService::consumePendingDeeplink()
{
    const SettingsRepositoryPtr settings = _settings();
    const auto pending = co_await settings->localParam(settings_keys::deeplinkFromPushNotif);
    if (!pending || pending->isEmpty())
        co_return;
    const auto action = resolveDeeplink(pending);
    // Removed before the action: a link is performed at most once, even if the action fails.
    co_await settings->removeLocalParam(settings_keys::deeplinkFromPushNotif);
    if (action && _open)
        _open(*action);
}

QCoro::Task<void> PushService::handleForegroundMessage(PushMessage message)
{
    const auto push = foregroundPush(message.title, message.body, message.data);
    // A message with neither a title nor a body is handled as an opened one, so its links act at
    // once without a prompt.
    if (!push) {
        co_await handleMessage(message);
        co_return;
    }
    if (_foreground)
        _foreground(*push);
}

QCoro::Task<void> PushService::handleMessage(PushMessage message)
{
    const QVariant external = message.data.value(QStringLiteral("external_link"));
    // The outside link and the data link are handled independently, so a message carrying both
    // opens both.
    if (external.typeId() == QMetaType::QString && !external.toString().trimmed().isEmpty() && _open)
        _open(PushAction::externalUrl(external.toString().trimmed()));
    const QVariant data = message.data.value(QStringLiteral("data"));
    const auto link = extractInternalDeeplink(data.typeId() == QMetaType::QString ? std::optional<QString>(data.toString())
                                                                                   : std::nullopt);
    if (!link)
        co_return;
    // The link is stored and then consumed, so it takes the same once-only path as a link left
    // from an earlier launch.
    co_await _settings()->setLocalParam(settings_keys::deeplinkFromPushNotif, *link);
    co_await consumePendingDeeplink();
}

const Provider<PushServicePtr> pushServiceProvider(QStringLiteral("pushServiceProvider"), [](Ref &ref) {
    QPointer<ProviderContainer> container(&ref.container());
    // The settings are read on each use; once the container is destroyed, the reader throws
    // instead.
    auto settings = [container]() -> SettingsRepositoryPtr {
        if (!container)
            throw std::runtime_error("push service used after its container");
        return container->read(settingsRepositoryProvider);
    };
    auto open = [container](const PushAction &action) {
        if (container)
            performPushAction(action, container->read(routerProvider));
    };
    auto foreground = [container](const ForegroundPush &push) {
        if (container)
            showForegroundPush(push, *container);
    };
    return std::make_shared<PushService>(settings, ref.read(pushMessagingProvider), open, foreground);
});

void ForegroundPushPresenter::show(const ForegroundPush &push)
{
    // Without a view the push is dropped, not queued.
    if (!hasView())
        return;
    setState(push);
}

void ForegroundPushPresenter::answer(bool confirmed)
{
    const auto push = state();
    // The state is cleared before acting, so a second answer finds no push.
    setState(std::nullopt);
    if (confirmed && push && push->action)
        performPushAction(*push->action, ref().read(routerProvider));
}

const NotifierProvider<ForegroundPushPresenter> foregroundPushProvider(QStringLiteral("foregroundPushProvider"));

void showForegroundPush(const ForegroundPush &push, ProviderContainer &container)
{
    container.readNotifier(foregroundPushProvider).show(push);
}

} // namespace tolva
