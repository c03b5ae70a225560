#pragma once

// The learner's statistics for one course: the daily rows of `stat` (gauges keep the day's
// latest value, counters the day's sum), the counters kept in `variable`, the known and mature
// card counts, streaks and the figures derived from them.
//
// Every operation that writes runs in one transaction of its own: the worker lets nothing
// else through until it commits, so two additions that read then write (foreground time,
// usages, a day's counter) never lose one another, and an operation never stops half-written.
//
//   auto stats = container.read(statsRepositoryProvider);
//   co_await stats->updateReviewedCardsStats(12);
//   const int streak = co_await stats->currentLearningStreak();

#include "core/database/app_database.h"
#include "core/state/provider_container.h"
#include "features/game_center/game_center_stats.h"
#include "features/progress/progress_chart.h"
#include "features/progress/streaks.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace tolva {

namespace stat_names {
inline const QString known = QStringLiteral("nbCardKnown");
inline const QString mature = QStringLiteral("nbCardMature");
inline const QString reviewed = QStringLiteral("nbCardReviewed");
inline const QString thinkingTime = QStringLiteral("reviewThinkingTime");
inline const QString dailyAppTime = QStringLiteral("dailyAppTime");
} // namespace stat_names

// The newest row of a statistic: its date (ms) and value, each none without a row.
struct LatestStat {
    std::optional<double> date;
    std::optional<QString> value;
    bool operator==(const LatestStat &) const = default;
};

struct CardsPerDay {
    bool remove30 = false; // the pace since the start beats the last 30 days
    double value = 0;
    bool operator==(const CardsPerDay &) const = default;
};

// A level or category with its learned and total cards.
struct StatItem {
    QString id;
    int learned = 0;
    QString name;
    int total = 0;
    bool operator==(const StatItem &) const = default;
};

struct LearnedAndTotal {
    int learned = 0;
    int total = 0;
    bool operator==(const LearnedAndTotal &) const = default;
};

// The streak shown now and the one a review at a later moment will show (what a reminder for
// that moment promises).
struct ReminderStreaks {
    int shown = 0;
    int afterReview = 0;
};

class StatsRepository {
public:
    explicit StatsRepository(AppDatabasePtr db)
        : _db(std::move(db))
    {
    }

    // --- writes (each one transaction) ---------------------------------------------------

    // One statistic into today's row: gauges (known, mature) keep the day's latest value,
    // counters the day's sum. A known or reviewed count that changed since an earlier day
    // starts a new row. A row written after one from a later clock is dated just after it.
    QCoro::Task<void> addUserStat(QString name, qint64 value, std::optional<double> lastDateMs = std::nullopt,
                                  std::optional<QString> previousValue = std::nullopt) const;
    // Adds the seconds (rounded) to "TotalAppTime" and to today's "dailyAppTime"; nothing unless > 0.
    QCoro::Task<void> addAppForegroundTime(double seconds) const;
    // One more start in "TotalAppUsages".
    QCoro::Task<void> incrementAppUsages() const;
    // Writes nothing when the stored text is the same.
    QCoro::Task<void> setVariable(QString name, QString value) const;

    // End of a session, in this order: reviewed cards (review sessions), thinking time, last
    // review date, known and mature counts. recordSessionEnd writes them all in one job, so
    // that a close or an exit that follows finds all of them written or none.
    QCoro::Task<void> recordSessionEnd(std::optional<int> reviewedCards, double thinkingSeconds) const;
    QCoro::Task<void> updateReviewedCardsStats(int count) const;
    QCoro::Task<void> addReviewThinkingTime(double seconds) const;
    // Now, unless a later date is stored: the date of last review never moves back.
    QCoro::Task<void> touchLastReviewDate() const;
    QCoro::Task<void> saveCardsUserStats() const;

    // --- reads ----------------------------------------------------------------------------

    QCoro::Task<LatestStat> mostRecentNamedStat(QString name) const;
    QCoro::Task<std::optional<double>> mostRecentStatDate() const;
    // Cards in a learnt state or answered at least once.
    QCoro::Task<int> nbCardKnown() const;
    // Learnt cards whose interval is above 20 days.
    QCoro::Task<int> nbCardMature() const;
    // The course's cards that a learner can come to know (bonus cards, lesson pages and the
    // wizard's cards left out, as the levels count them).
    QCoro::Task<int> nbCardInCourse() const;
    // Sum of the cards' durations (the card-state unit).
    QCoro::Task<double> totalReviewTime() const;
    // Reviewed cards of the last 7 × 24 hours against the 7 × 24 hours before, as a distance.
    QCoro::Task<int> weeklyCardsReviewed() const;
    // Cards learnt in the last 7 × 24 hours: the week's highest known count less the highest of
    // the week before, never below 0; 0 when the week has no known count.
    QCoro::Task<int> weeklyCardsLearned() const;
    QCoro::Task<CardsPerDay> cardsByDay() const;
    // Seconds since "FirstRunTime", never negative; 0 without it.
    QCoro::Task<double> usageSeconds() const;
    // The foreground time stored so far (TotalAppTime), 0 when missing or unreadable.
    QCoro::Task<double> foregroundSeconds() const;
    QCoro::Task<double> averageTimeByDaySec() const;
    QCoro::Task<int> averageTimeByCard() const;
    // The positive known rows and the positive rows of `name`, date ascending.
    QCoro::Task<std::vector<StatEntry>> userStatsTwoStats(QString name) const;
    // The `limit` newest positive known and mature rows, newest first.
    QCoro::Task<std::vector<StatEntry>> userStatsTwoStatsLimited(int limit) const;
    // The chart of known and mature cards; only the newest rows once either count is large.
    QCoro::Task<ProgressSeries> progressSeries() const;
    // The current streak reconciled with the saved one; saves it when it reached the saved one.
    QCoro::Task<int> currentLearningStreak() const;
    // In one visit: the current streak (saved as above) and the one a review at `reviewAt`, a
    // later moment, will show.
    QCoro::Task<ReminderStreaks> learningStreaksWithReviewAt(QDateTime reviewAt) const;
    QCoro::Task<int> allTimeLearningStreak() const;
    QCoro::Task<GameCenterStats> gameCenterStats(GameCenterSession session) const;
    // Level categories with more than one counted card, in priority order.
    QCoro::Task<std::vector<StatItem>> statisticsByLevel() const;
    // The root themes and the children of the pack folder, each with its subtree's counts.
    QCoro::Task<std::vector<StatItem>> statisticsByCategory() const;
    // Today's "dailyAppTime" seconds (the sum of the day's rows: another device's row of the same
    // day arrives by synchronisation), 0 without a row.
    QCoro::Task<int> todayStatValue() const;
    // "nbCardReviewed" rows dated at or after `since`, date ascending.
    QCoro::Task<std::vector<StatEntry>> statEntriesSince(QDateTime since) const;

    const AppDatabasePtr &database() const { return _db; }

private:
    AppDatabasePtr _db;
};

using StatsRepositoryPtr = std::shared_ptr<StatsRepository>;

// The cards of a category and all its descendants (total) and those of them with a card-state
// row (learned).
QCoro::Task<LearnedAndTotal> countCategorySubtree(AppDatabasePtr db, QString categoryId);

// Rebuilt whenever the open database changes.
extern const Provider<StatsRepositoryPtr> statsRepositoryProvider;

} // namespace tolva
