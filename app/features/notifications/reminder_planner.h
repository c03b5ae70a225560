#pragma once

// The pure half of reminder planning: which local notifications a learner gets, from counts
// that the scheduler reads. Every function takes the time, the zone and the random source it
// needs, so tables of cases pin them down.

#include <QString>
#include <QTimeZone>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

enum class NotifKind { reviewReminder, streak, evergreen };

// What a tap on a reminder opens. `type` is "EG" for evergreen messages.
struct NotifPayload {
    QString url;
    QString target;
    QString type;
    bool operator==(const NotifPayload &) const = default;
};

// Placeholder values of a text, in the order they are replaced.
using NotifArgs = std::vector<std::pair<QString, QString>>;

struct PlannedNotification {
    qint64 id = 0; // equal to whenMs when planned
    qint64 whenMs = 0;
    QString bodyKey;
    NotifKind kind = NotifKind::reviewReminder;
    std::optional<QString> titleKey; // none: the application name is the title
    int badge = 0;
    std::optional<NotifPayload> payload;
    NotifArgs args;
    bool keepTime = false; // true: quiet hours do not move it

    PlannedNotification copyWith(qint64 newId, qint64 newWhenMs) const
    {
        PlannedNotification p = *this;
        p.id = newId;
        p.whenMs = newWhenMs;
        return p;
    }
    bool operator==(const PlannedNotification &) const = default;
};

struct NotifInterval {
    int hours = 0;
    bool reminder = false;
};

constexpr qint64 kReminderHourMs = 3600000;
constexpr qint64 kStreakReminderDelayMs = 72000000; // 20 hours
constexpr qint64 kStreakWarningDelayMs = 7200000;   // 2 hours
constexpr qint64 kEvergreenDelayMs = 1500000;       // 25 minutes
constexpr qint64 kTestModeSpacingMs = 15000;

const std::vector<NotifInterval> &notifIntervals();
// nowMs plus each interval, in table order.
std::vector<qint64> futureTimesForIntervals(qint64 nowMs);
// The times whose due counts the review reminders need: those of futureTimesForIntervals, then
// the moments to which quiet hours move reminders, each once.
std::vector<qint64> reviewCountTimes(qint64 nowMs, const QTimeZone &zone);

struct CatalogMessage {
    QString titleKey;
    QString textKey;
    QString target;
    std::optional<QString> url;
    bool operator==(const CatalogMessage &) const = default;
};

struct EvergreenPick {
    QString id; // the message's title key
    QString textKey;
    QString url;
    QString target;
    bool operator==(const EvergreenPick &) const = default;
};

namespace notification_catalog {
std::optional<CatalogMessage> notStartedLearningByDay(int day);
std::optional<CatalogMessage> startedLearningByDay(int day);
} // namespace notification_catalog

// The maker's pages that onboarding messages point to, and the edition's English-learner target.
struct EvergreenLinks {
    QString videoChannel;
    QString videoChannelFr;
    QString videoChannelIt;
    QString socialPage;
    QString podcast;
    QString englishLearnersTarget;
};

struct EvergreenInput {
    int days = 0; // calendar days since installation
    bool started = false;
    QString learningLanguage;
    QString interfaceLanguage;
    std::function<bool(const QString &titleKey)> seen;
};

std::optional<EvergreenPick> pickEvergreen(const EvergreenInput &in, const EvergreenLinks &links);

// `streak` is the streak shown now, `promisedStreak` the one a review in 20 hours will show.
std::vector<PlannedNotification> planStreak(int streak, int promisedStreak, int dueIn20h, std::optional<double> lastKnownMs,
                                            std::optional<double> lastReviewedMs, qint64 nowMs);

// Each reminder says the count due at the moment it is shown, after quiet hours (`counts` as
// reviewCountTimes lists them). `randomBelow(n)` answers a uniform integer in [0, n).
std::vector<PlannedNotification> planReviewReminders(const QString &languageName, int known,
                                                     const std::map<qint64, int> &counts, qint64 nowMs, const QTimeZone &zone,
                                                     const std::function<int(int)> &randomBelow);

PlannedNotification evergreenNotification(const EvergreenPick &pick, qint64 nowMs);

// Review reminders falling between 0:00 and 9:59 in `zone` move 12 hours later.
PlannedNotification applyDisturbingHours(const PlannedNotification &planned, const QTimeZone &zone);

// Sorted by due time, then 15 seconds apart from now.
std::vector<PlannedNotification> compressForTest(std::vector<PlannedNotification> planned, qint64 nowMs);

} // namespace tolva
