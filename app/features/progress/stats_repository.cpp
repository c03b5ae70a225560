#include "features/progress/stats_repository.h"

#include "core/database/db_holder.h"
#include "core/number_text.h"
#include "core/clock.h"
#include "core/storage/settings_repository.h"

#include <QDate>
#include <QTimeZone>

#include <cmath>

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

namespace {
const QString kKnown = QStringLiteral("nbCardKnown");
const QString kMature = QStringLiteral("nbCardMature");
const QString kReviewed = QStringLiteral("nbCardReviewed");
const QString kThinking = QStringLiteral("reviewThinkingTime");

// Calendar days from b's local date to a's local date; daylight-saving changes do not count.
qint64 daysBetween(qint64 aMs, qint64 bMs)
{
    const QDate a = QDateTime::fromMSecsSinceEpoch(aMs).date();
    const QDate b = QDateTime::fromMSecsSinceEpoch(bMs).date();
    return b.daysTo(a);
}

// Built outside the coroutines: g++ 12 destroys braced lists inside coroutine bodies twice.
template <class... A>
SqlArgs argsOf(A &&...a)
{
    return SqlArgs{SqlValue(std::forward<A>(a))...};
}

std::optional<double> parseNumber(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}
} // namespace

QCoro::Task<void> StatsRepository::addUserStat(QString name, qint64 value, std::optional<double> lastDateMs,
                                               std::optional<QString> previousValue) const
{
    const qint64 nowMs = Clock::instance().nowMs();
    const qint64 startOfToday = QDateTime::fromMSecsSinceEpoch(nowMs).date().startOfDay().toMSecsSinceEpoch();
    qint64 date = nowMs;
    const bool hasLast = lastDateMs && *lastDateMs != 0;
    if (hasLast && *lastDateMs > double(date))
        date = qint64(*lastDateMs) + 1;
    const bool isGauge = name == kKnown || name == kMature;
    const bool mayInsert = name == kKnown || name == kReviewed;
    bool changedSinceEarlierDay = false;
    if (hasLast && previousValue && !previousValue->isEmpty()) {
        const auto previous = parseNumber(previousValue);
        const bool differs = !previous || *previous != double(value);
        changedSinceEarlierDay = differs && daysBetween(nowMs, qint64(*lastDateMs)) > 0;
    }
    SqlArgs args;
    QString sql;
    if (mayInsert && changedSinceEarlierDay) {
        sql = QStringLiteral("INSERT INTO stat(date, name, value) values (?, ?, ?)");
        args = argsOf(date, name, QString::number(value));
    } else if (isGauge) {
        sql = QStringLiteral("insert or replace into stat(id, date, name, value) values ((select id from stat where date > ? and "
                             "name = ? order by cast(value as integer) desc limit 1), ?, ?, ?)");
        args = argsOf(startOfToday, name, date, name, QString::number(value));
    } else {
        sql = QStringLiteral("insert or replace into stat(id, date, name, value) values ((select id from stat where date > ? and "
                             "name = ? limit 1), ?, ?, (select ifnull((select cast(value as integer) from stat where date > ? and "
                             "name = ? limit 1), 0) + ?))");
        args = argsOf(startOfToday, name, date, name, startOfToday, name, value);
    }
    auto writing = _db->customStatement(std::move(sql), std::move(args));
    co_await std::move(writing);
}

QCoro::Task<StatsRepository::LatestStat> StatsRepository::mostRecentNamedStat(QString name) const
{
    auto query = _db->customSelect(QStringLiteral("SELECT name, value, date AS latest FROM stat WHERE name = ? ORDER BY date DESC limit 1"),
                                   name);
    const SqlRows rows = co_await std::move(query);
    LatestStat latest;
    if (!rows.empty()) {
        const SqlValue &d = rows.front().value(QStringLiteral("latest"));
        if (d.isInteger() || d.isReal())
            latest.date = d.isInteger() ? double(d.integer()) : d.real();
        latest.value = rows.front().optText(QStringLiteral("value"));
    }
    co_return latest;
}

QCoro::Task<std::optional<double>> StatsRepository::mostRecentStatDate() const
{
    auto query = _db->customSelect(QStringLiteral("SELECT MAX(date) AS latest FROM stat"));
    const SqlRows rows = co_await std::move(query);
    if (rows.empty())
        co_return std::nullopt;
    const SqlValue &d = rows.front().value(QStringLiteral("latest"));
    if (d.isInteger())
        co_return double(d.integer());
    if (d.isReal())
        co_return d.real();
    co_return std::nullopt;
}

QCoro::Task<int> StatsRepository::countOf(QString sql) const
{
    auto query = _db->customSelect(std::move(sql));
    const SqlRows rows = co_await std::move(query);
    co_return rows.empty() ? 0 : int(rows.front().optInt(QStringLiteral("cnt")).value_or(0));
}

QCoro::Task<int> StatsRepository::nbCardKnown() const
{
    auto counting = countOf(QStringLiteral("SELECT COUNT(*) AS cnt FROM card_stat WHERE card_stat.tState > -1 OR card_stat.reponseNb >= 1"));
    co_return co_await std::move(counting);
}

QCoro::Task<int> StatsRepository::nbCardMature() const
{
    auto counting = countOf(QStringLiteral("SELECT COUNT(*) AS cnt FROM card_stat WHERE card_stat.interval > 20 AND card_stat.tState > -1"));
    co_return co_await std::move(counting);
}

QCoro::Task<double> StatsRepository::totalReviewTime() const
{
    auto query = _db->customSelect(QStringLiteral("SELECT sum(card_stat.totalDuration) AS val FROM card_stat"));
    const SqlRows rows = co_await std::move(query);
    co_return rows.empty() ? 0.0 : rows.front().optReal(QStringLiteral("val")).value_or(0.0);
}

QCoro::Task<double> StatsRepository::usageSeconds() const
{
    const SettingsRepository settings(_db);
    auto reading = settings.getVariable(settings_keys::firstRunTime);
    const std::optional<QString> firstText = co_await std::move(reading);
    const auto first = parseNumber(firstText);
    if (!first)
        co_return 0.0;
    const double seconds = (double(Clock::instance().nowMs()) - *first) / 1000.0;
    co_return seconds > 0 ? seconds : 0.0;
}

QCoro::Task<int> StatsRepository::currentLearningStreak() const
{
    const SettingsRepository settings(_db);
    auto reading = settings.getVariable(settings_keys::currentLearningStreak);
    const std::optional<QString> savedText = co_await std::move(reading);
    const auto saved = parseNumber(savedText);
    co_return saved ? int(*saved) : 0;
}

QCoro::Task<void> StatsRepository::updateReviewedCardsStats(int count) const
{
    auto reading = mostRecentNamedStat(kReviewed);
    const LatestStat latest = co_await std::move(reading);
    auto writing = addUserStat(kReviewed, count, latest.date, latest.value);
    co_await std::move(writing);
}

QCoro::Task<void> StatsRepository::addReviewThinkingTime(double seconds) const
{
    if (!(seconds > 0))
        co_return;
    auto reading = mostRecentNamedStat(kThinking);
    const LatestStat latest = co_await std::move(reading);
    auto writing = addUserStat(kThinking, std::llround(seconds), latest.date, latest.value);
    co_await std::move(writing);
}

QCoro::Task<void> StatsRepository::touchLastReviewDate() const
{
    const SettingsRepository settings(_db);
    auto writing = settings.setVariable(settings_keys::lastReviewDate, QString::number(Clock::instance().nowMs()));
    co_await std::move(writing);
}

QCoro::Task<void> StatsRepository::saveCardsUserStats() const
{
    auto knownCount = nbCardKnown();
    const int known = co_await std::move(knownCount);
    auto matureCount = nbCardMature();
    const int mature = co_await std::move(matureCount);
    if (known <= 0 && mature <= 0)
        co_return;
    auto lastDateReading = mostRecentStatDate();
    const auto lastDate = co_await std::move(lastDateReading);
    auto matureWriting = addUserStat(kMature, mature, lastDate);
    co_await std::move(matureWriting);
    auto latestReading = mostRecentNamedStat(kKnown);
    const LatestStat latest = co_await std::move(latestReading);
    const auto previous = parseNumber(latest.value);
    if (latest.value && previous && *previous == double(known))
        co_return;
    auto knownWriting = addUserStat(kKnown, known, latest.date, latest.value);
    co_await std::move(knownWriting);
}

QCoro::Task<GameCenterStats> StatsRepository::gameCenterStats(GameCenterSession session) const
{
    (void)session;
    GameCenterStats stats;
    auto knownCount = nbCardKnown();
    stats.known = co_await std::move(knownCount);
    auto matureCount = nbCardMature();
    stats.mature = co_await std::move(matureCount);
    auto streak = currentLearningStreak();
    stats.bestStreak = co_await std::move(streak);
    co_return stats;
}

const Provider<StatsRepositoryPtr> statsRepositoryProvider(QStringLiteral("statsRepositoryProvider"), [](Ref &ref) {
    return std::make_shared<StatsRepository>(ref.watch(appDatabaseProvider));
});

const FutureProvider<ProgressCounters> progressCountersProvider(
    QStringLiteral("progressCountersProvider"), [](Ref ref) -> QCoro::Task<ProgressCounters> {
        watchTable(ref, QStringLiteral("card_stat"));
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
