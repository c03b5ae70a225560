#include "features/progress/stats_repository.h"

#include "core/database/db_holder.h"
#include "core/number_text.h"
#include "core/storage/settings_repository.h"

namespace tolva {

QCoro::Task<void> StatsRepository::addToVariable(const QString &name, double amount) const
{
    const SettingsRepository settings(_db);
    auto reading = settings.getVariable(name);
    const auto current = co_await std::move(reading);
    bool ok = false;
    const double value = current ? current->toDouble(&ok) : 0.0;
    const double next = (ok ? value : 0.0) + amount;
    auto writing = settings.setVariable(name, next == std::floor(next) ? QString::number(qint64(next)) : realText(next));
    co_await std::move(writing);
}

QCoro::Task<void> StatsRepository::incrementAppUsages() const
{
    auto writing = addToVariable(settings_keys::totalAppUsages, 1);
    co_await std::move(writing);
}

QCoro::Task<void> StatsRepository::addAppForegroundTime(double seconds) const
{
    auto writing = addToVariable(settings_keys::totalAppTime, seconds);
    co_await std::move(writing);
}

const Provider<StatsRepositoryPtr> statsRepositoryProvider(QStringLiteral("statsRepositoryProvider"), [](Ref &ref) {
    return std::make_shared<StatsRepository>(ref.watch(appDatabaseProvider));
});

const FutureProvider<ProgressCounters> progressCountersProvider(
    QStringLiteral("progressCountersProvider"), [](Ref ref) -> QCoro::Task<ProgressCounters> {
        watchTables(ref, {QStringLiteral("card_stat")});
        const auto db = ref.watch(appDatabaseProvider);
        auto query = db->customSelect(QStringLiteral("SELECT SUM(CASE WHEN tState = -11 THEN 1 ELSE 0 END) AS learning, "
                                                     "SUM(CASE WHEN tState >= 0 THEN 1 ELSE 0 END) AS known FROM card_stat"));
        const auto rows = co_await std::move(query);
        ProgressCounters counters;
        if (!rows.empty()) {
            counters.learning = int(rows.front().optInt(QStringLiteral("learning")).value_or(0));
            counters.known = int(rows.front().optInt(QStringLiteral("known")).value_or(0));
        }
        co_return counters;
    });

const Provider<bool> foregroundCountingProvider(QStringLiteral("foregroundCountingProvider"), [](Ref &) { return true; });

} // namespace tolva
