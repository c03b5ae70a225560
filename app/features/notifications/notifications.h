#pragma once

// The reminders' one entry point: the rest of the application asks here for a new plan (one
// refresh at a time, and at most one waiting behind it that serves every request made
// meanwhile), switches reminders on or off, and starts notifications and push messages at
// start-up. A change of interface language or of course replans once per turn.

#include "core/one_shot.h"
#include "core/state/provider_container.h"
#include "features/notifications/push_service.h"

#include <QString>

#include <memory>
#include <optional>

namespace tolva {

class Notifications : public Notifier<int> {
public:
    // Registers the language and course listeners; the state counts start-up initialisations.
    int build() override;
    int initCount() const { return state(); }

    // Initialises the local notifier and the push service (failures are logged), then replans.
    virtual QCoro::Task<void> initAndRefresh();
    // Completes once the plan it stands for is in place. Never fails: errors are logged.
    virtual QCoro::Task<void> refresh(bool isTest = false);
    // Stores the switch (asking for permission first when turning on) and the learner's
    // answer on this device, then replans.
    virtual QCoro::Task<void> setActivated(bool enabled);
    // No reminder agent beside the application: reminders show only while it runs. The screens
    // that turn reminders on say so.
    bool agentMissing();
    // For the synchronisation controller's success notification: replans.
    void syncSucceeded();

private:
    OneShot<> requestRefresh(bool isTest);
    void startRefresh(bool isTest, OneShot<> done);
    static QCoro::Task<void> runRefresh(Notifications *self, std::weak_ptr<int> alive, bool isTest, OneShot<> done);
    static QCoro::Task<void> oneRefresh(QPointer<ProviderContainer> container, bool isTest);
    void rescheduleForLanguage();

    std::optional<OneShot<>> _running;
    std::optional<OneShot<>> _queued;
    bool _pendingTest = false;
    bool _languageRefreshScheduled = false;
    QString _uiLanguage;
    QString _courseCode;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

extern const NotifierProvider<Notifications> notificationsProvider;

} // namespace tolva
