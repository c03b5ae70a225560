#pragma once

// Learning streaks over the statistic rows: consecutive calendar days with at least one
// positive known or reviewed count. Pure functions; StatsRepository reads the rows and keeps
// the saved streak.

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace tolva {

// One `stat` row: its moment as a local date-time (the epoch when the column is no number).
struct StatEntry {
    QDateTime date;
    QString name;
    QString value; // empty for NULL
    bool operator==(const StatEntry &) const = default;
};

// Calendar days from b's local date to a's (positive when a is the later day); a day with a
// daylight-saving change counts as one day like any other.
int daysBetweenDates(const QDateTime &a, const QDateTime &b);

struct CurrentStreak {
    int lastDiffInDays = 0; // the day gap at which the walk stopped
    int streak = 0;
    bool operator==(const CurrentStreak &) const = default;
};

// `entries` date ascending. A gap of up to `jokers` days (when above 0) is forgiven and counts
// as one day. A learner who worked yesterday but not yet today keeps the streak.
CurrentStreak computeCurrentStreak(const std::vector<StatEntry> &entries, double jokers, const QDateTime &now);
// The longest run of the same walk.
int computeAllTimeStreak(const std::vector<StatEntry> &entries, double jokers, const QDateTime &now);

struct StreakReconciliation {
    int shown = 0;
    std::optional<int> toSave;
    bool operator==(const StreakReconciliation &) const = default;
};

// A saved streak (brought by another device or older data) wins over a slightly shorter or
// just-broken computed one; the saved value only ever grows.
StreakReconciliation reconcileStreakWithSaved(const CurrentStreak &current, double saved);

// The streak that the progress and home tabs will show after a review at `reviewAt` (later than
// `now`, with nothing else learnt before it), with `saved` the saved streak now: what a
// reminder for that moment may promise. After a break it is not simply the shown streak + 1.
int streakShownAfterReviewAt(std::vector<StatEntry> entries, double jokers, double saved, const QDateTime &now,
                             const QDateTime &reviewAt);

} // namespace tolva
