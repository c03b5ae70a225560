/*
 * Allows only one reminder replan to run at a time. Requests made while one runs share a single
 * queued completion token, and that queued run starts when the current one ends, in test mode if
 * any waiting request asked for it. Locale and course listeners and each successful
 * synchronisation trigger a replan. Locale and course changes also drop the scheduler and collapse
 * into one refresh on the next event-loop turn. The shared _alive token lets detached coroutines
 * and timers see that this notifier is gone, and the container pointer is checked after each
 * await.
 */
#include "features/notifications/notifications.h"

#include "features/sync/sync_controller.h"

#include "core/analytics/analytics.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "core/log.h"
#include "features/course_database/settings_repository.h"
#include "features/localization/app_locale.h"
#include "features/notifications/local_notifier.h"
#include "features/notifications/notification_scheduler.h"
#include "features/notifications/notification_texts.h"
#include "features/notifications/reminder_autostart.h"

#include <QPointer>
#include <QTimer>

namespace tolva {

namespace {
QString notificationsUiLanguage(const QLocale &locale)
{
    return locale.name().section(QLatin1Char('_'), 0, 0);
}
} // namespace

int Notifications::build()
{
    auto &c = ref().container();
    // Seeding the language and course here lets the listeners' exchange checks ignore
    // notifications that repeat the current value.
    _uiLanguage = notificationsUiLanguage(c.read(appLocaleProvider));
    _courseCode = c.read(courseProvider).code();
    ref().listen(appLocaleProvider, [this](const QLocale &locale) {
        const QString language = notificationsUiLanguage(locale);
        if (std::exchange(_uiLanguage, language) == language)
            return;
        // The strings provider is dropped only on a language change; a course change keeps the
        // current table.
        ref().invalidate(notificationStringsProvider);
        rescheduleForLanguage();
    });
    ref().listen(courseProvider, [this](const Course &course) {
        if (std::exchange(_courseCode, course.code()) == course.code())
            return;
        rescheduleForLanguage();
    });
    // A synchronisation can bring new due cards and statistics: plan again after each.
    onSyncSucceeded(ref(), [this](const SyncSummary &) { syncSucceeded(); });
    // The state starts at zero; each initAndRefresh call adds one.
    return 0;
}

void Notifications::rescheduleForLanguage()
{
    ref().invalidate(notificationSchedulerProvider);
    // The scheduler is invalidated on every change, but only the first change in a turn arms the
    // timer, so a locale change and a course change in the same turn give one refresh.
    if (std::exchange(_languageRefreshScheduled, true))
        return;
    std::weak_ptr<int> alive = _alive;
    // The refresh waits for the next event-loop turn. The weak token makes the timer return early
    // if the notifier was destroyed before it fired.
    QTimer::singleShot(0, [this, alive] {
        if (alive.expired())
            return;
        _languageRefreshScheduled = false;
        startDetached(refresh());
    });
}

void Notifications::syncSucceeded()
{
    startDetached(refresh());
}

QCoro::Task<void> Notifications::refresh(bool isTest)
{
    // Callers wait on the completion token of the plan their request stands for, which may be a
    // queued run rather than the one running now.
    const OneShot<> done = requestRefresh(isTest);
    co_await done.ready();
}

OneShot<> Notifications::requestRefresh(bool isTest)
{
    if (!_running) {
        OneShot<> done;
        startRefresh(isTest, done);
        return done;
    }
    // Test mode sticks across queued requests: one test request makes the single queued run a test
    // run. Every request made while a run is active gets the same queued token.
    _pendingTest = _pendingTest || isTest;
    if (!_queued)
        _queued = OneShot<>();
    return *_queued;
}

void Notifications::startRefresh(bool isTest, OneShot<> done)
{
    // The run is marked before it starts, so requests arriving from here on go into the queue.
    _running = done;
    startDetached(runRefresh(this, _alive, isTest, done));
}

QCoro::Task<void> Notifications::runRefresh(Notifications *self, std::weak_ptr<int> alive, bool isTest, OneShot<> done)
{
    QPointer<ProviderContainer> container(&self->ref().container());
    co_await oneRefresh(container, isTest);
    // After destruction only the token is completed; self and its members are not touched.
    if (alive.expired()) {
        done.set();
        co_return;
    }
    // The running marker is cleared only if it still belongs to this run.
    if (self->_running == done)
        self->_running.reset();
    done.set();
    // The queued run starts with the queued token itself, so everyone waiting on it completes when
    // that run ends. The test flag is reset for the next batch.
    if (auto queued = std::exchange(self->_queued, std::nullopt)) {
        const bool test = std::exchange(self->_pendingTest, false);
        self->startRefresh(test, *queued);
    }
}

QCoro::Task<void> Notifications::oneRefresh(QPointer<ProviderContainer> container, bool isTest)
{
    // Exceptions are caught and logged here, never rethrown, so runRefresh always goes on to
    // complete its token.
    std::exception_ptr failure;
    try {
        // The container may be destroyed during any await; each check ends the refresh silently.
        if (!container)
            co_return;
        const NotificationSchedulerPtr scheduler = co_await container->readFuture(notificationSchedulerProvider);
        if (!container)
            co_return;
        const SettingsRepositoryPtr settings = container->read(settingsRepositoryProvider);
        const bool accountSwitch = co_await settings->localNotificationsActivated();
        if (!container)
            co_return;
        // Consent is per device: the learner's answer here stands over the account's switch,
        // which synchronisation brings from the other devices.
        const ReminderAutostart autostart = container->read(reminderAutostartProvider);
        const bool enabled = remindersOnForThisDevice(autostart, accountSwitch);
        // The agent starts at login only while reminders are on.
        syncReminderAutostart(autostart, enabled);
        co_await scheduler->refresh(enabled, isTest);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(QStringLiteral("notif"), QStringLiteral("Refresh notifications échoué"), failure);
}

QCoro::Task<void> Notifications::setActivated(bool enabled)
{
    QPointer<ProviderContainer> container(&ref().container());
    const std::weak_ptr<int> alive = _alive;
    // Permission is requested only when turning reminders on; turning them off never touches the
    // push service.
    if (enabled) {
        const PushServicePtr push = container->read(pushServiceProvider);
        co_await push->enableAndRegister();
    }
    if (!container)
        co_return;
    // The learner answered on this device: only this answer lets the agent start at login.
    const ReminderAutostart autostart = container->read(reminderAutostartProvider);
    recordReminderConsent(autostart, enabled);
    // Turning reminders on without an agent program is still recorded and stored; only a warning
    // is logged.
    if (enabled && autostart.agentProgram.isEmpty())
        logWarn(QStringLiteral("notif"), QStringLiteral("Rappels activés sans l'agent des rappels (quendrel-reminders) à côté de "
                                                         "l'application : rien ne les montrera application fermée"));
    const SettingsRepositoryPtr settings = container->read(settingsRepositoryProvider);
    co_await settings->setVariableBool(settings_keys::localNotificationsActivated, enabled);
    // The opt-in is logged to analytics only if the container survived the settings write.
    if (container)
        container->read(analyticsProvider)->logNotificationOptIn(enabled);
    // There is no replan once the notifier is gone, but the stored switch still holds.
    if (alive.expired())
        co_return;
    co_await refresh();
}

QCoro::Task<void> Notifications::initAndRefresh()
{
    // Each call is counted before any await, so initCount includes calls that later fail.
    setState(state() + 1);
    QPointer<ProviderContainer> container(&ref().container());
    const std::weak_ptr<int> alive = _alive;
    std::exception_ptr failure;
    try {
        const LocalNotifierPtr notifier = container->read(notificationSinkProvider);
        co_await notifier->init();
        if (!container)
            co_return;
        const PushServicePtr push = container->read(pushServiceProvider);
        co_await push->init();
        if (!container)
            co_return;
        // The push topic follows the target-language provider, not the interface language.
        co_await push->syncLanguageTopic(container->read(targetLanguageProvider));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logError(QStringLiteral("notif"), QStringLiteral("Init notifications échouée"), failure);
    // An initialisation failure does not stop the replan. The early returns on a lost container do
    // skip it.
    if (alive.expired())
        co_return;
    co_await refresh();
}

bool Notifications::agentMissing()
{
    return ref().container().read(reminderAutostartProvider).agentProgram.isEmpty();
}

const NotifierProvider<Notifications> notificationsProvider(QStringLiteral("notificationsProvider"));

} // namespace tolva
