#pragma once

// Reminders and push messages. For now only what the start-up calls: the initialisation is
// recorded and re-planning does nothing; the reminder planner and the push service complete
// it.

#include "core/state/provider_container.h"

namespace tolva {

class Notifications : public Notifier<int> {
public:
    int build() override { return 0; }
    // Initialises the local notifier and the push service, then re-plans the reminders.
    virtual QCoro::Task<void> initAndRefresh();
    int initCount() const { return state(); }
    // Re-plans the reminders. For now the request is only counted; the planner completes it.
    virtual QCoro::Task<void> refresh();
    int refreshCount() const { return _refreshes; }

private:
    int _refreshes = 0;
};

extern const NotifierProvider<Notifications> notificationsProvider;

// The push-messaging background handler registered at start: it only logs the message.
void firebaseMessagingBackgroundHandler(const QString &messageText);

// The local push-messaging layer: keeps the registered background handler (no push service
// reaches this machine).
class PushMessaging {
public:
    using BackgroundHandler = void (*)(const QString &);
    static void registerBackgroundHandler(BackgroundHandler handler);
    static BackgroundHandler backgroundHandler();
};

} // namespace tolva
