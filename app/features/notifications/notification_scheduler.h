#pragma once

// Reminder planning over the course database: every refresh cancels all scheduled reminders
// and plans them again from the current counts, so the plan follows the latest learning.

#include "core/database/app_database.h"
#include "core/state/provider_container.h"
#include "core/storage/settings_repository.h"
#include "features/notifications/local_notifier.h"
#include "features/notifications/notification_texts.h"
#include "features/notifications/reminder_planner.h"
#include "features/progress/stats_repository.h"

#include <QTimeZone>

#include <functional>
#include <map>
#include <memory>

namespace tolva {

struct NotificationContext {
    QString appTitle = QStringLiteral("Quendrel");
    QString languageName;
    QString learningLanguage;
    QString interfaceLanguage;
};

// Time, zone and chance of the planning; tests fix all three.
struct ReminderEnvironment {
    std::function<qint64()> nowMs;
    QTimeZone zone;
    std::function<int(int)> randomBelow;
};
// The clock of the application, the system zone (UTC when it is unknown) and an unseeded
// random source.
extern const Provider<ReminderEnvironment> reminderEnvironmentProvider;

class NotificationRepository {
public:
    NotificationRepository(AppDatabasePtr db, StatsRepositoryPtr stats)
        : _db(std::move(db))
        , _stats(std::move(stats))
    {
    }
    QCoro::Task<int> nbCardsKnown() const;
    QCoro::Task<int> nbCardsToReviewAt(qint64 ms) const;
    // One query for all times; the count due before each of them.
    QCoro::Task<std::map<qint64, int>> nbCardsToReviewMultipleDates(std::vector<qint64> times) const;
    QCoro::Task<std::optional<double>> lastCardsKnownStatMs() const;
    QCoro::Task<std::optional<double>> lastCardsReviewedStatMs() const;
    // The current streak, and the one that a review at `ms` will show.
    QCoro::Task<ReminderStreaks> currentLearningStreak(qint64 reviewAtMs) const;

private:
    AppDatabasePtr _db;
    StatsRepositoryPtr _stats;
};

using NotificationRepositoryPtr = std::shared_ptr<NotificationRepository>;
extern const Provider<NotificationRepositoryPtr> notificationRepositoryProvider;

class NotificationScheduler {
public:
    NotificationScheduler(NotificationRepositoryPtr repository, SettingsRepositoryPtr settings, NotificationStringsPtr strings,
                          NotificationContext context, LocalNotifierPtr notifier, ReminderEnvironment environment,
                          EvergreenLinks links);

    // Cancels everything, then (when enabled) plans and schedules the reminders; in test mode
    // they come 15 seconds apart.
    QCoro::Task<void> refresh(bool enabled, bool testMode);

    const NotificationContext &context() const { return _context; }

private:
    QCoro::Task<std::optional<EvergreenPick>> evergreenPick(qint64 nowMs, bool started);
    QCoro::Task<void> scheduleOne(PlannedNotification planned);

    NotificationRepositoryPtr _repository;
    SettingsRepositoryPtr _settings;
    NotificationStringsPtr _strings;
    NotificationContext _context;
    LocalNotifierPtr _notifier;
    ReminderEnvironment _environment;
    EvergreenLinks _links;
};

using NotificationSchedulerPtr = std::shared_ptr<NotificationScheduler>;
extern const FutureProvider<NotificationSchedulerPtr> notificationSchedulerProvider;

} // namespace tolva
