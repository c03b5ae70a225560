#pragma once

// Push messages: topics, links from opened messages, and the dialog for a message that arrives
// while the application is in front.
//
// No push provider reaches this machine. `PushMessaging` is our own messaging layer: it has no
// token, records the topics it is subscribed to, and can be handed a message (tests, the
// administration screen), which then goes where a received message goes.

#include "core/state/provider_container.h"
#include "features/course_database/settings_repository.h"
#include "features/notifications/push_links.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tolva {

struct PushMessage {
    QString messageId;
    std::optional<QString> title;
    std::optional<QString> body;
    QVariantMap data;
};

class PushMessaging {
public:
    using MessageHandler = std::function<void(const PushMessage &)>;
    using TokenHandler = std::function<void(const QString &)>;
    using BackgroundHandler = void (*)(const QString &messageId);

    // Where messages received while the application is not running go (set at start-up).
    static void registerBackgroundHandler(BackgroundHandler handler);

    void onMessage(MessageHandler handler) { _foreground = std::move(handler); }
    void onMessageOpenedApp(MessageHandler handler) { _opened = std::move(handler); }
    void onTokenRefresh(TokenHandler handler) { _tokenRefresh = std::move(handler); }
    // The message whose notification launched the application; handed out once.
    std::optional<PushMessage> takeInitialMessage() { return std::exchange(_initial, std::nullopt); }

    QCoro::Task<bool> requestPermission();
    bool authorized() const { return _authorized; }
    // No provider, no token.
    std::optional<QString> token() const { return std::nullopt; }
    QCoro::Task<void> subscribeToTopic(QString topic);
    QCoro::Task<void> unsubscribeFromTopic(QString topic);
    // The topics subscribed now, sorted.
    QStringList topics() const;

    // Handing messages over, as the platform would.
    void deliverForeground(const PushMessage &message);
    void deliverOpened(const PushMessage &message);
    void deliverBackground(const PushMessage &message);
    void setInitialMessage(PushMessage message) { _initial = std::move(message); }
    // A failure to raise from the next topic call (tests).
    void failNextTopicCall(QString reason) { _topicFailure = std::move(reason); }

private:
    void throwPendingTopicFailure();

    MessageHandler _foreground;
    MessageHandler _opened;
    TokenHandler _tokenRefresh;
    std::optional<PushMessage> _initial;
    QStringList _topics;
    bool _authorized = false;
    std::optional<QString> _topicFailure;
};

using PushMessagingPtr = std::shared_ptr<PushMessaging>;
extern const Provider<PushMessagingPtr> pushMessagingProvider;

// Logs the message's id: the system shows its notification itself.
void firebaseMessagingBackgroundHandler(const QString &messageId);

class PushService : public std::enable_shared_from_this<PushService> {
public:
    using SettingsReader = std::function<SettingsRepositoryPtr()>;
    using OpenCallback = std::function<void(const PushAction &)>;
    using ForegroundCallback = std::function<void(const ForegroundPush &)>;

    PushService(SettingsReader settings, PushMessagingPtr messaging, OpenCallback open, ForegroundCallback foreground);

    // Listens to messages and token changes, handles the message that launched the
    // application, performs a waiting link and stores the token.
    QCoro::Task<void> init();
    // Asks for permission, then stores the token.
    QCoro::Task<void> enableAndRegister();
    // Moves the subscription to the topic of `language` (and "all"). Failures are logged; the
    // stored topic stays the previous one so that the next call tries again.
    QCoro::Task<void> syncLanguageTopic(QString language);
    std::optional<QString> currentToken() const { return _messaging->token(); }

    // Performs the link stored by an opened message, at most once: it is removed before the
    // action runs.
    QCoro::Task<void> consumePendingDeeplink();
    QCoro::Task<void> handleForegroundMessage(PushMessage message);
    // An opened message: its outside link, then its link stored and performed.
    QCoro::Task<void> handleMessage(PushMessage message);

    const PushMessagingPtr &messaging() const { return _messaging; }

private:
    QCoro::Task<void> refreshToken();

    SettingsReader _settings;
    PushMessagingPtr _messaging;
    OpenCallback _open;
    ForegroundCallback _foreground;
};

using PushServicePtr = std::shared_ptr<PushService>;

// Links open through the router; messages in the foreground ask the shell's dialog.
extern const Provider<PushServicePtr> pushServiceProvider;

// The message the shell's dialog shows now, or none. Shown only while a view is attached
// (the mounted shell); without one a message is not shown.
class ForegroundPushPresenter : public Notifier<std::optional<ForegroundPush>> {
public:
    std::optional<ForegroundPush> build() override { return std::nullopt; }
    void attachView() { ++_views; }
    void detachView() { _views = std::max(0, _views - 1); }
    bool hasView() const { return _views > 0; }
    void show(const ForegroundPush &push);
    // The dialog's answer: true performs the action (when there is one).
    void answer(bool confirmed);

private:
    int _views = 0;
};
extern const NotifierProvider<ForegroundPushPresenter> foregroundPushProvider;

void showForegroundPush(const ForegroundPush &push, ProviderContainer &container);

} // namespace tolva
