#pragma once

// Learner statistics. For now the counters that the start-up and the shell write, kept in the
// course variables; the statistics store with its daily rows and streaks completes it.

#include "core/database/app_database.h"
#include "core/state/provider_container.h"
#include "features/game_center/game_center_reporter.h"

#include <optional>

namespace tolva {

class StatsRepository {
public:
    explicit StatsRepository(AppDatabasePtr db)
        : _db(std::move(db))
    {
    }
    // One more launch in "TotalAppUsages".
    QCoro::Task<void> incrementAppUsages() const;
    // Adds the seconds to "TotalAppTime".
    QCoro::Task<void> addAppForegroundTime(double seconds) const;

    // The newest row of a statistic: its date (ms) and value, each none without a row.
    struct LatestStat {
        std::optional<double> date;
        std::optional<QString> value;
    };

    // Writes one statistic into the `stat` table, one row per local day: gauges (nbCardKnown,
    // nbCardMature) keep the day's latest value, counters the day's sum. A known or reviewed
    // count that changed since an earlier day starts a new row.
    QCoro::Task<void> addUserStat(QString name, qint64 value, std::optional<double> lastDateMs = std::nullopt,
                                  std::optional<QString> previousValue = std::nullopt) const;
    QCoro::Task<LatestStat> mostRecentNamedStat(QString name) const;
    QCoro::Task<std::optional<double>> mostRecentStatDate() const;

    // Cards in a learnt state or answered at least once.
    QCoro::Task<int> nbCardKnown() const;
    // Learnt cards whose interval is above 20 days.
    QCoro::Task<int> nbCardMature() const;
    // Sum of the cards' counted thinking times, in seconds.
    QCoro::Task<double> totalReviewTime() const;
    // Seconds since "FirstRunTime", never negative; 0 without it.
    QCoro::Task<double> usageSeconds() const;
    // For now the streak saved in "currentLearningStreak" (0 when absent); the streak rules over
    // the daily rows complete it.
    QCoro::Task<int> currentLearningStreak() const;

    // End of a session, in this order: reviewed cards (review sessions), thinking time, last
    // review date, known and mature counts.
    QCoro::Task<void> updateReviewedCardsStats(int count) const;
    QCoro::Task<void> addReviewThinkingTime(double seconds) const;
    QCoro::Task<void> touchLastReviewDate() const;
    QCoro::Task<void> saveCardsUserStats() const;

    // The figures Game Center reports. For now known and mature cards and the saved streak;
    // the weekly and per-day rates complete it.
    QCoro::Task<GameCenterStats> gameCenterStats(GameCenterSession session) const;

private:
    QCoro::Task<void> addToVariable(const QString &name, double amount) const;
    QCoro::Task<int> countOf(QString sql) const;
    AppDatabasePtr _db;
};

using StatsRepositoryPtr = std::shared_ptr<StatsRepository>;
extern const Provider<StatsRepositoryPtr> statsRepositoryProvider;

struct ProgressCounters {
    int learning = 0;
    int known = 0;
    bool operator==(const ProgressCounters &) const = default;
};
// The learner's progress counters; `known` counts the cards under review.
extern const FutureProvider<ProgressCounters> progressCountersProvider;

// Whether foreground time is counted; the start-up overrides it.
extern const Provider<bool> foregroundCountingProvider;

} // namespace tolva
