#pragma once

// The progress figures that screens and other features watch, the switch that says whether
// foreground time counts, and the foreground clock of the running application.

#include "core/state/provider_container.h"
#include "features/progress/foreground_clock.h"
#include "features/progress/stats_repository.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace tolva {

struct ProgressCounters {
    int known = 0;
    int mature = 0;
    int streak = 0;
    bool operator==(const ProgressCounters &) const = default;
};
// Recomputes after writes to card_stat, stat and variable.
extern const FutureProvider<ProgressCounters> progressCountersProvider;

struct ProgressDetails {
    int allTimeStreak = 0;
    int averageTimeByCard = 0;
    double averageTimeByDaySec = 0;
    double cardsByDay = 0;
    int currentStreak = 0;
    bool hasReviewActivity = false;
    int known = 0;
    int mature = 0;
    int projection3Months = 0; // known + 90 days at the cards-per-day pace, within the course
    bool remove30 = false;
    double totalReviewTime = 0;
    double usageSeconds = 0;    // since the first start: the days that paces divide by
    double learningSeconds = 0; // foreground time only: "in ... of learning"
    bool operator==(const ProgressDetails &) const = default;
};
// The cards known in three months at `perDay` new cards a day: never more than the course
// holds, nor fewer than are known now.
int projectKnownIn3Months(int known, double perDay, int courseCards);

// Gathers the figures of the progress tab; `toReview` is the learning counts' cards due now,
// `runningSeconds` the foreground time of the running application not yet stored.
QCoro::Task<ProgressDetails> progressDetails(StatsRepositoryPtr stats, int toReview, double runningSeconds = 0);
extern const FutureProvider<ProgressDetails> progressDetailsProvider;

// The chart of known and mature cards; recomputes after writes to stat.
extern const FutureProvider<ProgressSeries> progressChartSeriesProvider;

extern const FutureProvider<std::vector<StatItem>> statsByLevelProvider;
extern const FutureProvider<std::vector<StatItem>> statsByCategoryProvider;

// Whether foreground time is counted: true unless overridden (the start-up: the launch gate
// is open).
extern const Provider<bool> foregroundCountingProvider;

// State: the start of the counted span (ms since the epoch) while counting, else none.
class AppForegroundSince : public Notifier<std::optional<qint64>> {
public:
    std::optional<qint64> build() override;
    void start(QDateTime now);
    // The counted seconds, none when no span ran.
    std::optional<double> stop(QDateTime now);
    void touch(QDateTime now);
    void setHandsFree(QDateTime now, bool playing);
    QDateTime countedUntil(QDateTime now) const;

private:
    void publish();
    std::optional<ForegroundClock> _clock;
};

extern const NotifierProvider<AppForegroundSince> appForegroundSinceProvider;

// The seconds of the span that runs now, learning time not yet stored (0 when none runs);
// the provider that asks recomputes when the span starts or stops.
double watchRunningForegroundSeconds(Ref &ref);

// The shell's flush: stops the running span and adds it to the course's statistics; nothing
// when no span runs. A failure is logged, never thrown. `container` must outlive the task.
QCoro::Task<void> recordForegroundTime(ProviderContainer *container);

} // namespace tolva
