#pragma once

// The application's one door to the desktop's notification centre. Reminders are kept in a
// pending list (a file in the application's data folder, the plan) and shown by timers
// through org.freedesktop.Notifications; a click on a shown reminder (its ActionInvoked
// signal) reaches the tap callback with the reminder's payload. Without a notification
// service the notifier records what it would have shown.
//
// Two processes deliver the plan: the running application, and the reminder agent while the
// application is closed. The application owns delivery while it runs: its notifier holds the
// application's bus name and, at its start, asks the agent to hand over before it reads the
// plan (see reminder_agent.h).

#include "core/clock.h"
#include "core/state/provider_container.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tolva {

struct ScheduledNotification {
    qint64 id = 0;
    QString title;
    QString body;
    QDateTime when;
    int badge = 0;
    std::optional<QString> payload;
    // A device parameter set to "true" once the notification has really been shown (an
    // evergreen message counts as seen then, not when it was planned).
    std::optional<QString> shownMark;
    // Subject to the quiet hours (a review reminder): shown late only outside them.
    bool quietHours = false;
    bool operator==(const ScheduledNotification &) const = default;
};

// Whether a platform (QSysInfo::productType()) asks the learner before an application may show
// notifications: the phone systems. A desktop shows them without asking.
bool platformAsksNotificationPermission(const QString &productType);

class LocalNotifier {
public:
    using TapCallback = std::function<void(const std::optional<QString> &payload)>;
    using ShownCallback = std::function<void(const ScheduledNotification &)>;

    virtual ~LocalNotifier() = default;
    virtual QCoro::Task<void> init() = 0;
    // Drops times in the past; keeps the low 31 bits of the id.
    virtual QCoro::Task<void> schedule(ScheduledNotification n) = 0;
    // Pending and shown ones.
    virtual QCoro::Task<void> cancelAll() = 0;
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<bool> hasPermission() = 0;
    // The desktop has no application badge: the number is received and nothing happens.
    virtual QCoro::Task<void> setBadgeCount(int cardsDueNow) = 0;
    // The seen marks of evergreen messages that another process (the reminder agent) showed
    // since the last call; they are taken, so each is answered once.
    virtual std::vector<QString> takeShownMarks() { return {}; }

    void setTapCallback(TapCallback callback) { _tap = std::move(callback); }
    void setShownCallback(ShownCallback callback) { _shown = std::move(callback); }
    // A click that reached the application from outside (the agent started or raised it).
    void tapped(const std::optional<QString> &payload)
    {
        if (_tap)
            _tap(payload);
    }

protected:
    TapCallback _tap;
    ShownCallback _shown;
};

using LocalNotifierPtr = std::shared_ptr<LocalNotifier>;

inline const QString kDesktopNotificationsService = QStringLiteral("org.freedesktop.Notifications");
inline const QString kDesktopNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// The session-bus names of the running application and of the reminder agent, one pair per
// data folder (as the instance socket), and the agent's object that the application asks to
// hand over.
QString applicationBusName();
QString reminderAgentBusName();
inline const QString kReminderAgentPath = QStringLiteral("/Reminders");
// The agent's program, beside the application's.
inline const QString kReminderAgentProgramName = QStringLiteral("quendrel-reminders");
inline const QString kReminderAgentInterface = QStringLiteral("app.quendrel.Reminders");
// How long the application waits for the agent's hand-over; an agent that has not answered
// then is ended, and the application waits as long again for it to be gone. Also the limit of
// each call to the bus daemon below.
constexpr int kHandOverLimitMs = 2000;
// Asks the bus daemon for `name` without queueing: true when this connection owns it then.
bool claimBusName(QDBusConnection &bus, const QString &name);
void releaseBusName(QDBusConnection &bus, const QString &name);
bool busNameHasOwner(QDBusConnection &bus, const QString &name);
// The connection (unique name) that owns `name`; none when nobody does or the bus does not say.
std::optional<QString> busNameOwner(QDBusConnection &bus, const QString &name);
// Whether `connection` (a unique name) is a process of this user that runs exactly `program`;
// `why` says what failed. The same checks the application makes before it ends a silent agent.
bool busConnectionRunsProgram(QDBusConnection &bus, const QString &connection, const QString &program, QString *why = nullptr);

// How late a reminder may be shown by the agent, whose time passed while nobody could show
// it (the machine was off): once at the agent's start when it is less late than this.
constexpr qint64 kLateReminderLimitMs = 3 * 3600000;

class DesktopNotifier final : public QObject, public LocalNotifier {
    Q_OBJECT
public:
    enum class Role {
        // Holds the application's bus name, takes delivery over from the agent at init, and
        // drops reminders whose time passed (the learner is at the application).
        application,
        // Shows a reminder less late than kLateReminderLimitMs once, outside the quiet hours
        // when they apply to it; records the seen marks of what it shows for the application.
        agent,
    };
    // `pendingFile` keeps the pending list across restarts.
    DesktopNotifier(QDBusConnection bus, QString pendingFile, QObject *parent = nullptr, Role role = Role::application);
    ~DesktopNotifier() override;

    QCoro::Task<void> init() override;
    QCoro::Task<void> schedule(ScheduledNotification n) override;
    QCoro::Task<void> cancelAll() override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> setBadgeCount(int cardsDueNow) override;
    std::vector<QString> takeShownMarks() override;

    // Ends this process's delivery without touching the plan: no timer fires any more, and the
    // application gives up its bus name. Answers whether something was planned.
    bool releaseDelivery();
    // The payload of the click that started the application, handed to the tap callback by
    // the application's init.
    static void setLaunchPayload(std::optional<QString> payload);
    // The agent's test of whether the application runs, made before each delivery and each
    // write of the plan (default: anyone holds the application's bus name).
    void setApplicationCheck(std::function<bool()> runs) { _applicationRuns = std::move(runs); }

    const std::vector<ScheduledNotification> &pending() const { return _pending; }
    // Nothing planned, nothing on screen, nothing on its way to the service.
    bool idle() const { return _pending.empty() && _delivered.empty() && _inFlight == 0; }
    // What was shown without a notification service.
    const std::vector<ScheduledNotification> &recorded() const { return _recorded; }
    // What the service accepted, by its notification id.
    const std::map<uint, ScheduledNotification> &delivered() const { return _delivered; }
    const QTimeZone &zone() const { return _zone; }

signals:
    // After a reminder was handed to the service or recorded.
    void shown(qint64 id);
    // The agent found the application running before a delivery or a write: it delivers
    // nothing more and the plan is left to the application.
    void applicationRuns();
    // After the service said that a shown reminder went away.
    void closed();

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    void arm(const ScheduledNotification &n);
    void fire(qint64 id);
    void show(const ScheduledNotification &n);
    void record(const ScheduledNotification &n);
    void savePending() const;
    void loadPending();
    bool showLate(const ScheduledNotification &n, qint64 nowMs) const;
    void recordShownMark(const ScheduledNotification &n) const;
    QCoro::Task<void> takeOverFromAgent();
    // Ends the agent that holds its name without answering; false when it could not be ended
    // (nothing is ended unless it is the agent's program, of this user, holding the name).
    bool endAgent();
    QCoro::Task<void> agentGone();
    // The agent delivers and writes only while the application does not run.
    bool stillDelivering();
    QCoro::Task<bool> serviceAnswers();

    QDBusConnection _bus;
    QString _pendingFile;
    Role _role;
    std::function<bool()> _applicationRuns;
    bool _ownsName = false;
    bool _released = false;
    bool _initialised = false;
    QTimeZone _zone = QTimeZone::utc();
    std::vector<ScheduledNotification> _pending;
    std::map<qint64, std::shared_ptr<TimerHandle>> _timers;
    std::map<uint, ScheduledNotification> _delivered;
    std::vector<ScheduledNotification> _recorded;
    // Shows in flight are dropped by a later cancelAll.
    quint64 _generation = 0;
    int _inFlight = 0;
};

// The pending list's file in the application's data folder.
QString pendingNotificationsFile();
// Beside the pending list: the seen marks of what the agent showed.
QString shownMarksFile(const QString &pendingFile);

// A notifier over `bus` whose taps open the payload's link through the container's router and
// whose shown evergreen messages are marked as seen in the current course.
LocalNotifierPtr makeApplicationNotifier(ProviderContainer &container, QDBusConnection bus, QString pendingFile);

// The application's notifier; its taps open the payload's link through the router.
extern const Provider<LocalNotifierPtr> notificationSinkProvider;

} // namespace tolva
