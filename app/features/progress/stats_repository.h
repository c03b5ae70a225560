#pragma once

// Learner statistics. For now the counters that the start-up and the shell write, kept in the
// course variables; the statistics store with its daily rows and streaks completes it.

#include "core/database/app_database.h"
#include "core/state/provider_container.h"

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

private:
    QCoro::Task<void> addToVariable(const QString &name, double amount) const;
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
