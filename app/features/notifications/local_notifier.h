#pragma once

// The application's one door to the desktop's notification centre. Reminders are kept in a
// pending list (a file in the application's data folder) and shown by timers of the running
// application through org.freedesktop.Notifications; a click on a shown reminder (its
// ActionInvoked signal) reaches the tap callback with the reminder's payload. Without a
// notification service the notifier records what it would have shown.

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
    bool operator==(const ScheduledNotification &) const = default;
};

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

    void setTapCallback(TapCallback callback) { _tap = std::move(callback); }
    void setShownCallback(ShownCallback callback) { _shown = std::move(callback); }

protected:
    TapCallback _tap;
    ShownCallback _shown;
};

using LocalNotifierPtr = std::shared_ptr<LocalNotifier>;

inline const QString kDesktopNotificationsService = QStringLiteral("org.freedesktop.Notifications");
inline const QString kDesktopNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

class DesktopNotifier final : public QObject, public LocalNotifier {
    Q_OBJECT
public:
    // `pendingFile` keeps the pending list across restarts.
    DesktopNotifier(QDBusConnection bus, QString pendingFile, QObject *parent = nullptr);
    ~DesktopNotifier() override;

    QCoro::Task<void> init() override;
    QCoro::Task<void> schedule(ScheduledNotification n) override;
    QCoro::Task<void> cancelAll() override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> setBadgeCount(int cardsDueNow) override;

    const std::vector<ScheduledNotification> &pending() const { return _pending; }
    // What was shown without a notification service.
    const std::vector<ScheduledNotification> &recorded() const { return _recorded; }
    // What the service accepted, by its notification id.
    const std::map<uint, ScheduledNotification> &delivered() const { return _delivered; }
    const QTimeZone &zone() const { return _zone; }

signals:
    // After a reminder was handed to the service or recorded.
    void shown(qint64 id);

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
    QCoro::Task<bool> serviceAnswers();

    QDBusConnection _bus;
    QString _pendingFile;
    bool _initialised = false;
    QTimeZone _zone = QTimeZone::utc();
    std::vector<ScheduledNotification> _pending;
    std::map<qint64, std::shared_ptr<TimerHandle>> _timers;
    std::map<uint, ScheduledNotification> _delivered;
    std::vector<ScheduledNotification> _recorded;
    // Shows in flight are dropped by a later cancelAll.
    quint64 _generation = 0;
};

// The pending list's file in the application's data folder.
QString pendingNotificationsFile();

// A notifier over `bus` whose taps open the payload's link through the container's router and
// whose shown evergreen messages are marked as seen in the current course.
LocalNotifierPtr makeApplicationNotifier(ProviderContainer &container, QDBusConnection bus, QString pendingFile);

// The application's notifier; its taps open the payload's link through the router.
extern const Provider<LocalNotifierPtr> notificationSinkProvider;

} // namespace tolva
