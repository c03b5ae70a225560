/*
 * Reads and writes the learner's statistics: dated rows in stat (one per statistic and local day),
 * named values in variable, and card counts from card and card_stat. The helpers come in two
 * forms. Templates over a database or a transaction await customSelect, while the functions ending
 * in On run synchronously on a StatementExecutor inside one worker job. Writes of several steps go
 * through statsInTransaction or statsAtomically, so that their steps apply together.
 * StatsRepository's reads feed the progress figures, the chart, the streaks and the level and
 * category lists, and statsRepositoryProvider builds one repository per database.
 */
#include "features/progress/stats_repository.h"

#include "core/clock.h"
#include "features/cards/level_correction.h"
#include "core/database/db_holder.h"
#include "core/number_text.h"
#include "core/storage/settings_repository.h"
#include "core/utils/html_text.h"

#include <QDate>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace tolva {

// The helpers take the database or an open transaction (both answer customSelect and
// customStatement), so that one operation's reads and writes run inside its transaction.
namespace {

// Day, week and month lengths in ms; a month is always 30 days here, the same 30 the per-day paces
// divide by.
constexpr qint64 kStatsDayMs = 86'400'000;
constexpr qint64 kStatsWeekMs = 7 * kStatsDayMs;
constexpr qint64 kStatsMonthMs = 30 * kStatsDayMs;

// A day's rows are dated after its midnight, up to the next one: a moment at midnight itself
// belongs to the day it ends, as every reader of the rows counts it.
QDate statsDayOf(qint64 nowMs)
{
    // One millisecond is taken off, so a moment at midnight exactly is given the day before.
    return QDateTime::fromMSecsSinceEpoch(nowMs - 1).date();
}

qint64 statsStartOfTodayMs(qint64 nowMs)
{
    return statsDayOf(nowMs).startOfDay().toMSecsSinceEpoch();
}

qint64 statsEndOfTodayMs(qint64 nowMs)
{
    // Today spans (start, end], and both bounds come from the same shifted day.
    return statsDayOf(nowMs).addDays(1).startOfDay().toMSecsSinceEpoch();
}

std::optional<double> statsNumber(const SqlValue &v)
{
    // Only SQL integers and reals count as numbers; text or null gives none, even text holding
    // digits.
    if (v.isInteger())
        return double(v.integer());
    if (v.isReal())
        return v.real();
    return std::nullopt;
}

// Text of a whole or decimal number; none for anything else.
std::optional<double> statsParseReal(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    // Text that parses to infinity or NaN is refused like unparseable text.
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// A whole number first, then a decimal one; none when neither or not finite.
std::optional<double> statsParseCount(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // A whole number keeps its exact integer value; only other text falls back to the decimal
    // parse.
    if (const auto whole = parseIntegerText(trimmed))
        return double(*whole);
    return statsParseReal(trimmed);
}

// One decimal digit, as its text would show it.
double statsRound1(double x)
{
    // Goes through the one-decimal text, so the value equals what that text shows: 1.26 gives 1.3
    // and 2.04 gives 2.0.
    return QString::number(x, 'f', 1).toDouble();
}

QString statsWholeText(double value)
{
    // Rounds half away from zero, so 12.5 gives "13".
    return QString::number(qint64(std::llround(value)));
}

StatEntry statsEntryOf(const SqlRow &row)
{
    StatEntry entry;
    const auto date = statsNumber(row.value(QStringLiteral("date")));
    // A missing or non-numeric date becomes the epoch, and a missing name or value becomes empty
    // text.
    entry.date = QDateTime::fromMSecsSinceEpoch(date ? qint64(*date) : 0);
    entry.name = row.optText(QStringLiteral("name")).value_or(QString());
    entry.value = row.optText(QStringLiteral("value")).value_or(QString());
    return entry;
}

std::vector<StatEntry> statsEntriesOf(const SqlRows &rows)
{
    std::vector<StatEntry> out;
    out.reserve(rows.size());
    for (const SqlRow &row : rows)
        out.push_back(statsEntryOf(row));
    return out;
}

const QString kStatsReadVariableSql = QStringLiteral("SELECT value FROM variable WHERE name = ?");
// The insert adds the row only when the name is absent, and the update then sets its value, so the
// pair writes whether or not the name already exists.
const QString kStatsInsertVariableSql = QStringLiteral("INSERT OR IGNORE INTO variable (name, value) VALUES (?, ?)");
const QString kStatsUpdateVariableSql = QStringLiteral("UPDATE variable SET value = ? WHERE name = ?");

std::optional<QString> statsVariableOf(const SqlRows &rows)
{
    // Takes the first column of the first row; no row gives none.
    return rows.empty() ? std::nullopt : rows.front().at(0).toOptionalText();
}

template <class Db>
QCoro::Task<std::optional<QString>> statsReadVariable(Db &db, QString name)
{
    co_return statsVariableOf(co_await db.customSelect(kStatsReadVariableSql, SqlArgs{name}));
}

QCoro::Task<void> statsWriteVariable(Transaction &tx, QString name, QString value)
{
    const auto current = co_await statsReadVariable(tx, name);
    // An unchanged value sends no statement at all.
    if (current == value)
        co_return;
    co_await tx.customStatement(kStatsInsertVariableSql, SqlArgs{name, value});
    co_await tx.customStatement(kStatsUpdateVariableSql, SqlArgs{value, name});
}

// The same on the worker, inside a job that reads and writes in one visit.
void statsWriteVariableOn(StatementExecutor &ex, const QString &name, const QString &value)
{
    if (statsVariableOf(ex.select(kStatsReadVariableSql, SqlArgs{name})) == value)
        return;
    ex.execute(kStatsInsertVariableSql, SqlArgs{name, value});
    ex.execute(kStatsUpdateVariableSql, SqlArgs{value, name});
}

// The first column of the first row as a number; none without a row or a number.
std::optional<double> statsScalarOf(const SqlRows &rows)
{
    if (rows.empty() || rows.front().values().empty())
        return std::nullopt;
    return statsNumber(rows.front().at(0));
}

template <class Db>
QCoro::Task<std::optional<double>> statsScalar(Db &db, QString sql, SqlArgs args)
{
    co_return statsScalarOf(co_await db.customSelect(std::move(sql), std::move(args)));
}

template <class Db>
QCoro::Task<int> statsCount(Db &db, QString sql, SqlArgs args = {})
{
    const auto value = co_await statsScalar(db, std::move(sql), std::move(args));
    // No row or no number counts as 0, and a real is truncated.
    co_return int(value.value_or(0));
}

const QString kStatsKnownSql = QStringLiteral("SELECT COUNT(*) AS cnt FROM card_stat WHERE ") + learntCardSql();
// The date of the latest statistic of any name (mostRecentStatDate).
const QString kStatsLatestDateSql = QStringLiteral("SELECT MAX(date) AS latest FROM stat");
const QString kStatsMatureSql = QStringLiteral("SELECT COUNT(*) AS cnt FROM card_stat WHERE card_stat.interval > 20 AND card_stat.tState > -1");
// The cards a learner can come to know: those the levels count.
const QString kStatsCourseCardsSql = QStringLiteral("SELECT COUNT(*) AS cnt FROM card WHERE ") + levelCardCountWhere();

// The newest row of one statistic. Its date column is named latest, which statsLatestOf reads.
const QString kStatsLatestNamedSql = QStringLiteral("SELECT name, value, date AS latest FROM stat WHERE name = ? ORDER BY date DESC limit 1");

LatestStat statsLatestOf(const SqlRows &rows)
{
    LatestStat latest;
    if (!rows.empty()) {
        latest.date = statsNumber(rows.front().value(QStringLiteral("latest")));
        latest.value = rows.front().optText(QStringLiteral("value"));
    }
    return latest;
}

template <class Db>
QCoro::Task<LatestStat> statsLatestNamed(Db &db, QString name)
{
    co_return statsLatestOf(co_await db.customSelect(kStatsLatestNamedSql, SqlArgs{name}));
}

LatestStat statsLatestNamedOn(StatementExecutor &ex, const QString &name)
{
    return statsLatestOf(ex.select(kStatsLatestNamedSql, SqlArgs{name}));
}

// The statement that writes one statistic into its day's row at `nowMs`.
std::pair<QString, SqlArgs> statsUserStatStatement(qint64 nowMs, const QString &name, qint64 value, std::optional<double> lastDateMs,
                                                    const std::optional<QString> &previousValue)
{
    const qint64 startOfToday = statsStartOfTodayMs(nowMs);
    // A row is one local day: after midnight, up to the next one. A later row of another day
    // (another device's clock ahead) is neither today's row nor moves today's row to its day.
    const qint64 endOfToday = statsEndOfTodayMs(nowMs);
    qint64 date = nowMs;
    // A last date of zero counts as none.
    const bool hasLast = lastDateMs && *lastDateMs != 0;
    // When the last row lies later today than now, the new row is dated 1 ms after it so that it
    // still sorts last. A last date 5000 ms ahead gives now + 5001. A last row past today's end is
    // left out of this.
    if (hasLast && *lastDateMs > double(date) && *lastDateMs < double(endOfToday))
        date = qint64(*lastDateMs) + 1;
    // Known and mature are gauges, whose day row holds the latest value. Only known and reviewed
    // may open a new row.
    const bool isGauge = name == stat_names::known || name == stat_names::mature;
    const bool mayInsert = name == stat_names::known || name == stat_names::reviewed;
    bool changedSinceEarlierDay = false;
    // A new row is opened only when an earlier value exists, differs from the new one or cannot be
    // read, and was dated on a day before today.
    if (hasLast && previousValue && !previousValue->isEmpty()) {
        const auto previous = statsParseReal(previousValue);
        const bool differs = !previous || *previous != double(value);
        changedSinceEarlierDay = differs && statsDayOf(qint64(std::ceil(*lastDateMs))).daysTo(statsDayOf(nowMs)) > 0;
    }
    const QString text = QString::number(value);
    SqlArgs args;
    QString sql;
    if (mayInsert && changedSinceEarlierDay) {
        sql = QStringLiteral("INSERT INTO stat(date, name, value) values (?, ?, ?)");
        args = SqlArgs{date, name, text};
    } else if (isGauge) {
        sql = QStringLiteral("insert or replace into stat(id, date, name, value) values ((select id from stat where date > ? and "
                             "date <= ? and name = ? order by cast(value as integer) desc limit 1), ?, ?, ?)");
        args = SqlArgs{startOfToday, endOfToday, name, date, name, text};
    } else {
        // Counters add to today's row: a row holding 12 with 5 added becomes 17 under the same id.
        // Without a row today the sum starts from 0 in a new row.
        sql = QStringLiteral("insert or replace into stat(id, date, name, value) values ((select id from stat where date > ? and "
                             "date <= ? and name = ? limit 1), ?, ?, (select ifnull((select cast(value as integer) from stat where "
                             "date > ? and date <= ? and name = ? limit 1), 0) + ?))");
        args = SqlArgs{startOfToday, endOfToday, name, date, name, startOfToday, endOfToday, name, value};
    }
    return {std::move(sql), std::move(args)};
}

template <class Db>
QCoro::Task<void> statsWriteUserStat(Db &db, QString name, qint64 value, std::optional<double> lastDateMs, std::optional<QString> previousValue)
{
    // The moment is taken when the statement is built, and the row is dated from it.
    auto statement = statsUserStatStatement(Clock::instance().nowMs(), name, value, lastDateMs, previousValue);
    co_await db.customStatement(std::move(statement.first), std::move(statement.second));
}

void statsWriteUserStatOn(StatementExecutor &ex, qint64 nowMs, const QString &name, qint64 value, std::optional<double> lastDateMs,
                          const std::optional<QString> &previousValue)
{
    const auto [sql, args] = statsUserStatStatement(nowMs, name, value, lastDateMs, previousValue);
    ex.execute(sql, args);
}

// The day's latest row of a statistic passed as the earlier value, as the session end does.
void statsAddAfterLatestOn(StatementExecutor &ex, qint64 nowMs, const QString &name, qint64 value)
{
    const LatestStat latest = statsLatestNamedOn(ex, name);
    // The latest row, of any day, serves as the earlier value. So for known and reviewed, a change
    // since an earlier day opens a new row.
    statsWriteUserStatOn(ex, nowMs, name, value, latest.date, latest.value);
}

void statsAddThinkingTimeOn(StatementExecutor &ex, qint64 nowMs, double seconds)
{
    // Time that is not positive (NaN included) is skipped; the rest is rounded to whole seconds
    // and added to today's thinking row.
    if (seconds > 0)
        statsAddAfterLatestOn(ex, nowMs, stat_names::thinkingTime, std::llround(seconds));
}

void statsTouchLastReviewDateOn(StatementExecutor &ex, qint64 nowMs)
{
    // A clock set back (a day behind, or another device's later review merged here) never
    // moves the date back: the break judged from it would be one that never was.
    const std::optional<QString> text = statsVariableOf(ex.select(kStatsReadVariableSql, SqlArgs{settings_keys::lastReviewDate}));
    const auto stored = statsParseReal(text);
    if (stored && *stored >= double(nowMs)) {
        // Written again as it is: the review still goes to the account with the next exchange.
        ex.execute(kStatsUpdateVariableSql, SqlArgs{*text, settings_keys::lastReviewDate});
        return;
    }
    // Otherwise now becomes the stored date, written only when its text differs from what is
    // stored.
    statsWriteVariableOn(ex, settings_keys::lastReviewDate, QString::number(nowMs));
}

void statsSaveCardsUserStatsOn(StatementExecutor &ex, qint64 nowMs)
{
    const int known = int(statsScalarOf(ex.select(kStatsKnownSql)).value_or(0));
    const int mature = int(statsScalarOf(ex.select(kStatsMatureSql)).value_or(0));
    // With no known and no mature card, nothing is recorded.
    if (known <= 0 && mature <= 0)
        return;
    // Mature is written against the newest row of any statistic with no earlier value, so it takes
    // the gauge path and replaces today's highest mature row.
    const auto lastDate = statsScalarOf(ex.select(kStatsLatestDateSql));
    statsWriteUserStatOn(ex, nowMs, stat_names::mature, mature, lastDate, std::nullopt);
    const LatestStat latest = statsLatestNamedOn(ex, stat_names::known);
    const auto previous = statsParseReal(latest.value);
    // An unreadable earlier value does not stop the write.
    if (previous && *previous == double(known))
        return; // an unchanged known count writes nothing
    statsWriteUserStatOn(ex, nowMs, stat_names::known, known, latest.date, latest.value);
}

// Only rows with a positive value, of known and one other named statistic, oldest first.
const QString kStatsTwoStatsSql = QStringLiteral("SELECT date, name, value FROM stat WHERE CAST(value as decimal) > 0 AND (name = ? OR name = "
                                                  "?) ORDER BY date ASC");

template <class Db>
QCoro::Task<std::vector<StatEntry>> statsTwoStats(Db &db, QString name)
{
    co_return statsEntriesOf(co_await db.customSelect(kStatsTwoStatsSql, SqlArgs{stat_names::known, name}));
}

struct StreakInputs {
    std::vector<StatEntry> entries;
    // The joker days, 0 when the variable is missing or unreadable.
    double jokers = 0;
};

// On the worker: the known and reviewed rows and the joker days; a database without the
// joker variable gets it with "0".
StreakInputs statsStreakInputsOn(StatementExecutor &ex)
{
    StreakInputs inputs;
    inputs.entries = statsEntriesOf(ex.select(kStatsTwoStatsSql, SqlArgs{stat_names::known, stat_names::reviewed}));
    const auto stored = statsVariableOf(ex.select(kStatsReadVariableSql, SqlArgs{settings_keys::learningStreakJokerDays}));
    // Only when missing: the insert announces `variable`, and its watchers would compute again.
    if (!stored)
        ex.execute(kStatsInsertVariableSql, SqlArgs{settings_keys::learningStreakJokerDays, QStringLiteral("0")});
    // stored is the reading from before the insert, so a database that lacked the variable gets 0
    // jokers.
    inputs.jokers = statsParseReal(stored).value_or(0.0);
    return inputs;
}

// On the worker: the saved streak, 0 when missing or unreadable.
double statsSavedStreakOn(StatementExecutor &ex)
{
    return statsParseReal(statsVariableOf(ex.select(kStatsReadVariableSql, SqlArgs{settings_keys::currentLearningStreak}))).value_or(0.0);
}

// On the worker: the current streak reconciled with the saved one, saved when it reached it.
int statsCurrentStreakOn(StatementExecutor &ex, const StreakInputs &inputs, const QDateTime &now)
{
    const CurrentStreak current = computeCurrentStreak(inputs.entries, inputs.jokers, now);
    const StreakReconciliation reconciled = reconcileStreakWithSaved(current, statsSavedStreakOn(ex));
    // The saved streak is rewritten only when the reconciliation gives a value to save; the shown
    // value is returned either way.
    if (reconciled.toSave)
        statsWriteVariableOn(ex, settings_keys::currentLearningStreak, QString::number(*reconciled.toSave));
    return reconciled.shown;
}

template <class Db>
QCoro::Task<double> statsUsageSeconds(Db &db)
{
    const auto first = statsParseReal(co_await statsReadVariable(db, settings_keys::firstRunTime));
    if (!first)
        co_return 0.0;
    // Seconds since the first run. A missing or unreadable first run gives 0, and so does a clock
    // behind the first run.
    const double seconds = (double(Clock::instance().nowMs()) - *first) / 1000.0;
    co_return seconds > 0 ? seconds : 0.0;
}

// Runs `body` in one transaction of the database.
template <class F>
QCoro::Task<void> statsInTransaction(AppDatabasePtr db, F body)
{
    // The body receives the transaction and makes its reads and writes through it.
    co_await db->transaction(std::move(body));
}

// Runs `body` on the worker in one job, all or nothing.
QCoro::Task<void> statsAtomically(AppDatabasePtr db, std::function<void(StatementExecutor &)> body)
{
    // A result of its own: a task of std::monostate does not build.
    co_await db->atomically<bool>([body = std::move(body)](StatementExecutor &ex) {
        body(ex);
        return true;
    });
}

} // namespace

// --- writes -------------------------------------------------------------------------------

QCoro::Task<void> StatsRepository::addUserStat(QString name, qint64 value, std::optional<double> lastDateMs,
                                               std::optional<QString> previousValue) const
{
    const AppDatabasePtr db = _db;
    // One statement: the day's row is read and replaced at once.
    co_await statsWriteUserStat(*db, std::move(name), value, lastDateMs, std::move(previousValue));
}

QCoro::Task<void> StatsRepository::addAppForegroundTime(double seconds) const
{
    // The negated comparison also skips NaN.
    if (!(seconds > 0))
        co_return;
    co_await statsInTransaction(_db, [seconds](Transaction &tx) -> QCoro::Task<void> {
        // The total is read, raised and written inside one transaction, so the read and both
        // writes apply together.
        auto reading = statsReadVariable(tx, settings_keys::totalAppTime);
        const double total = statsParseReal(co_await std::move(reading)).value_or(0.0);
        // The total is kept as whole seconds: 100 stored plus 2.6 gives "103".
        auto writingTotal = statsWriteVariable(tx, settings_keys::totalAppTime, statsWholeText(total + seconds));
        co_await std::move(writingTotal);
        // With no last date the counter path is taken, so the rounded span is added to today's
        // app-time row.
        auto writingDay = statsWriteUserStat(tx, stat_names::dailyAppTime, std::llround(seconds), std::nullopt, std::nullopt);
        co_await std::move(writingDay);
    });
}

QCoro::Task<void> StatsRepository::incrementAppUsages() const
{
    co_await statsInTransaction(_db, [](Transaction &tx) -> QCoro::Task<void> {
        auto reading = statsReadVariable(tx, settings_keys::totalAppUsages);
        const auto stored = co_await std::move(reading);
        // A missing or non-integer count restarts from 0, so the first call writes "1".
        const auto usages = stored ? parseIntegerText(stored->trimmed()) : std::nullopt;
        auto writing = statsWriteVariable(tx, settings_keys::totalAppUsages, QString::number(usages.value_or(0) + 1));
        co_await std::move(writing);
    });
}

QCoro::Task<void> StatsRepository::setVariable(QString name, QString value) const
{
    co_await statsInTransaction(_db, [name, value](Transaction &tx) -> QCoro::Task<void> {
        auto writing = statsWriteVariable(tx, name, value);
        co_await std::move(writing);
    });
}

QCoro::Task<void> StatsRepository::updateReviewedCardsStats(int count) const
{
    // The moment is fixed before the job is queued, so rows are dated at the call rather than when
    // the worker runs it.
    const qint64 nowMs = Clock::instance().nowMs();
    co_await statsAtomically(_db, [nowMs, count](StatementExecutor &ex) { statsAddAfterLatestOn(ex, nowMs, stat_names::reviewed, count); });
}

QCoro::Task<void> StatsRepository::addReviewThinkingTime(double seconds) const
{
    if (!(seconds > 0))
        co_return;
    const qint64 nowMs = Clock::instance().nowMs();
    co_await statsAtomically(_db, [nowMs, seconds](StatementExecutor &ex) { statsAddThinkingTimeOn(ex, nowMs, seconds); });
}

QCoro::Task<void> StatsRepository::touchLastReviewDate() const
{
    const qint64 nowMs = Clock::instance().nowMs();
    co_await statsAtomically(_db, [nowMs](StatementExecutor &ex) { statsTouchLastReviewDateOn(ex, nowMs); });
}

QCoro::Task<void> StatsRepository::saveCardsUserStats() const
{
    const qint64 nowMs = Clock::instance().nowMs();
    co_await statsAtomically(_db, [nowMs](StatementExecutor &ex) { statsSaveCardsUserStatsOn(ex, nowMs); });
}

QCoro::Task<void> StatsRepository::recordSessionEnd(std::optional<int> reviewedCards, double thinkingSeconds) const
{
    const qint64 nowMs = Clock::instance().nowMs();
    // Four writes share one job and one moment: the reviewed count, the thinking time, the last
    // review date, then the known and mature counts. All of them apply or none does.
    co_await statsAtomically(_db, [nowMs, reviewedCards, thinkingSeconds](StatementExecutor &ex) {
        if (reviewedCards)
            statsAddAfterLatestOn(ex, nowMs, stat_names::reviewed, *reviewedCards);
        statsAddThinkingTimeOn(ex, nowMs, thinkingSeconds);
        statsTouchLastReviewDateOn(ex, nowMs);
        statsSaveCardsUserStatsOn(ex, nowMs);
    });
}

// --- reads --------------------------------------------------------------------------------

QCoro::Task<LatestStat> StatsRepository::mostRecentNamedStat(QString name) const
{
    const AppDatabasePtr db = _db;
    co_return co_await statsLatestNamed(*db, std::move(name));
}

QCoro::Task<std::optional<double>> StatsRepository::mostRecentStatDate() const
{
    const AppDatabasePtr db = _db;
    // The newest date of any statistic, none on an empty table.
    co_return co_await statsScalar(*db, kStatsLatestDateSql, {});
}

QCoro::Task<int> StatsRepository::nbCardKnown() const
{
    const AppDatabasePtr db = _db;
    co_return co_await statsCount(*db, kStatsKnownSql);
}

QCoro::Task<int> StatsRepository::nbCardMature() const
{
    const AppDatabasePtr db = _db;
    co_return co_await statsCount(*db, kStatsMatureSql);
}

QCoro::Task<int> StatsRepository::nbCardInCourse() const
{
    const AppDatabasePtr db = _db;
    co_return co_await statsCount(*db, kStatsCourseCardsSql);
}

QCoro::Task<double> StatsRepository::totalReviewTime() const
{
    const AppDatabasePtr db = _db;
    // Sums every card's totalDuration; no cards gives 0.
    co_return (co_await statsScalar(*db, QStringLiteral("SELECT sum(card_stat.totalDuration) AS val FROM card_stat"), {})).value_or(0.0);
}

QCoro::Task<int> StatsRepository::weeklyCardsReviewed() const
{
    const AppDatabasePtr db = _db;
    const qint64 nowMs = Clock::instance().nowMs();
    auto sumOf = [](const SqlRows &rows) {
        double sum = 0;
        for (const SqlRow &row : rows)
            sum += statsParseCount(row.at(0).toOptionalText()).value_or(0.0);
        return sum;
    };
    // This week is the window after now minus 7 days. Last week is strictly between 14 and 7 days
    // ago, so a row dated exactly one week ago falls in neither.
    const double current = sumOf(co_await
        db->customSelect(QStringLiteral("SELECT value FROM stat WHERE name = ? AND date > ?"), SqlArgs{stat_names::reviewed, nowMs - kStatsWeekMs}));
    const double previous = sumOf(co_await db->customSelect(QStringLiteral("SELECT value FROM stat WHERE name = ? AND date > ? AND date < ?"),
                                                            SqlArgs{stat_names::reviewed, nowMs - 2 * kStatsWeekMs, nowMs - kStatsWeekMs}));
    // The absolute difference of the two sums: 120 this week against 80 gives 40, and 80 against
    // 120 gives 40 too. Values that cannot be read as numbers add 0.
    co_return int(std::llround(std::abs(current - previous)));
}

QCoro::Task<int> StatsRepository::weeklyCardsLearned() const
{
    const AppDatabasePtr db = _db;
    const qint64 nowMs = Clock::instance().nowMs();
    // Both reads go to the worker together.
    auto reading = statsScalar(*db, QStringLiteral("SELECT max(cast(value as integer)) AS v FROM stat WHERE name = ? AND date > ?"),
                               SqlArgs{stat_names::known, nowMs - kStatsWeekMs});
    auto readingBefore = statsScalar(*db, QStringLiteral("SELECT max(cast(value as integer)) AS v FROM stat WHERE name = ? AND date > ? AND date < ?"),
                                     SqlArgs{stat_names::known, nowMs - 2 * kStatsWeekMs, nowMs - kStatsWeekMs});
    const auto current = co_await std::move(reading);
    const auto before = co_await std::move(readingBefore);
    // A week without a known count learnt nothing (not "minus last week's count").
    if (!current)
        co_return 0;
    // With no row last week, the previous count is 0 and the whole current count is reported.
    const qint64 previous = qint64(before.value_or(0));
    // Cards forgotten (or reset) since last week are no negative progress to show.
    co_return int(std::max<qint64>(0, qint64(*current) - previous));
}

QCoro::Task<CardsPerDay> StatsRepository::cardsByDay() const
{
    const AppDatabasePtr db = _db;
    const qint64 nowMs = Clock::instance().nowMs();
    const int known = co_await statsCount(*db, kStatsKnownSql);

    // Recent pace: the spread of known counts over the last 30 days, divided by 30. Rows from 250
    // to 290 give 40 / 30, kept as 1.3. With no rows the recent pace is 0.
    const SqlRows rows = co_await db->customSelect(QStringLiteral("SELECT cast(value as integer) AS v FROM stat WHERE name = ? AND date > ? AND date < ?"),
                                                   SqlArgs{stat_names::known, nowMs - kStatsMonthMs, nowMs});
    double delta = 0;
    if (!rows.empty()) {
        double highest = 0;
        double lowest = 9999999;
        for (const SqlRow &row : rows) {
            const double v = statsNumber(row.at(0)).value_or(0.0);
            highest = std::max(highest, v);
            lowest = std::min(lowest, v);
        }
        delta = std::abs(highest - lowest);
    }
    const double monthly = statsRound1(delta / 30);

    // Long pace: the highest known count from before the last 30 days is the starting point, so
    // going from 240 to 300 known gives 2.0 a day.
    const auto start = co_await statsScalar(*db, QStringLiteral("SELECT max(cast(value as integer)) AS v FROM stat WHERE name = ? AND date < ?"),
                                            SqlArgs{stat_names::known, nowMs - kStatsMonthMs});
    double pace = 0;
    if (start) {
        pace = statsRound1((known - *start) / 30);
    } else {
        // Without rows older than a month, the whole count is spread over the days of use, counted
        // as at least one: 30 cards in half a day give 30.0.
        auto usageReading = statsUsageSeconds(*db);
        const double days = std::max(co_await std::move(usageReading), 86400.0) / 86400.0;
        pace = statsRound1(known / days);
    }
    // The larger pace is reported, and remove30 is set only when the long pace is strictly larger:
    // 2.0 against 1.3 gives true and 2.0.
    co_return CardsPerDay{pace > monthly, std::max(pace, monthly)};
}

QCoro::Task<double> StatsRepository::usageSeconds() const
{
    const AppDatabasePtr db = _db;
    co_return co_await statsUsageSeconds(*db);
}

QCoro::Task<double> StatsRepository::foregroundSeconds() const
{
    const AppDatabasePtr db = _db;
    // A missing, unreadable or negative stored total gives 0.
    const double seconds = statsParseReal(co_await statsReadVariable(*db, settings_keys::totalAppTime)).value_or(0.0);
    co_return std::max(seconds, 0.0);
}

QCoro::Task<double> StatsRepository::averageTimeByDaySec() const
{
    const AppDatabasePtr db = _db;
    const qint64 nowMs = Clock::instance().nowMs();
    const auto first = co_await statsScalar(*db, QStringLiteral("SELECT min(date) AS d FROM stat WHERE name = ?"), SqlArgs{stat_names::thinkingTime});
    auto usageReading = statsUsageSeconds(*db);
    const double usage = co_await std::move(usageReading);
    // The month's thinking rows are used only when the first thinking row is less than 30 days
    // old.
    if (first && *first > double(nowMs - kStatsMonthMs)) {
        const SqlRows rows = co_await db->customSelect(QStringLiteral("SELECT cast(value as integer) AS v FROM stat WHERE name = ? AND date > ?"),
                                                       SqlArgs{stat_names::thinkingTime, nowMs - kStatsMonthMs});
        double sum = 0;
        for (const SqlRow &row : rows)
            sum += statsNumber(row.at(0)).value_or(0.0);
        // Over the days the history covers (1 to 30), as the cards per day count: divided by 30,
        // a young history's time per day grew every day at an even pace.
        const double spanSeconds = std::max(usage, double(nowMs) / 1000.0 - *first / 1000.0);
        // 600 seconds of thinking over a 3-day history gives 200.0; a history shorter than a day
        // counts as one day.
        co_return statsRound1(sum / std::clamp(spanSeconds / 86400.0, 1.0, 30.0));
    }
    // Older history divides the total review time by the days of use, counted as at least one.
    const double days = std::max(usage, 86400.0) / 86400.0;
    const double total = co_await totalReviewTime();
    co_return statsRound1(total / days);
}

QCoro::Task<int> StatsRepository::averageTimeByCard() const
{
    // Both reads are started before either is awaited.
    auto totalling = totalReviewTime();
    auto knowing = nbCardKnown();
    const double total = co_await std::move(totalling);
    const int known = co_await std::move(knowing);
    if (!(total > 0) || known <= 0)
        co_return 0;
    // Truncated: 1000 s over 3 known cards gives 333. No time or no known card gives 0.
    co_return int(std::trunc(total / known));
}

QCoro::Task<std::vector<StatEntry>> StatsRepository::userStatsTwoStats(QString name) const
{
    const AppDatabasePtr db = _db;
    co_return co_await statsTwoStats(*db, std::move(name));
}

QCoro::Task<std::vector<StatEntry>> StatsRepository::userStatsTwoStatsLimited(int limit) const
{
    const AppDatabasePtr db = _db;
    // Newest first and cut at the limit, the order buildProgressSeries walks backwards when
    // limited is set.
    const SqlRows rows = co_await db->customSelect(QStringLiteral("SELECT date, name, value FROM stat WHERE CAST(value as decimal) > 0 AND (name = ? OR name = ?) "
                                                                  "ORDER BY date DESC LIMIT ?"),
                                                   SqlArgs{stat_names::known, stat_names::mature, limit});
    co_return statsEntriesOf(rows);
}

QCoro::Task<ProgressSeries> StatsRepository::progressSeries() const
{
    const LatestStat known = co_await mostRecentNamedStat(stat_names::known);
    const LatestStat mature = co_await mostRecentNamedStat(stat_names::mature);
    const auto count = [](const LatestStat &s) { return statsParseReal(s.value).value_or(0.0); };
    // The row limit applies when the latest stored known or mature count is above it; a missing
    // count reads as 0.
    const bool limited = count(known) > kProgressSeriesRowLimit || count(mature) > kProgressSeriesRowLimit;
    // Unlimited, the rows are known and mature, oldest first.
    auto reading = limited ? userStatsTwoStatsLimited(kProgressSeriesRowLimit) : userStatsTwoStats(stat_names::mature);
    const std::vector<StatEntry> entries = co_await std::move(reading);
    co_return buildProgressSeries(entries, limited, Clock::instance().now());
}

QCoro::Task<int> StatsRepository::currentLearningStreak() const
{
    const QDateTime now = Clock::instance().now();
    // It may create the joker variable and raise the saved streak: all in one visit to the
    // worker, so that a streak written meanwhile (a synchronisation) is not overwritten by an
    // older reading, and the home's counters read in one hand-off.
    co_return co_await _db->atomically<int>([now](StatementExecutor &ex) { return statsCurrentStreakOn(ex, statsStreakInputsOn(ex), now); });
}

QCoro::Task<ReminderStreaks> StatsRepository::learningStreaksWithReviewAt(QDateTime reviewAt) const
{
    const QDateTime now = Clock::instance().now();
    co_return co_await _db->atomically<ReminderStreaks>([now, reviewAt](StatementExecutor &ex) {
        const StreakInputs inputs = statsStreakInputsOn(ex);
        const int shown = statsCurrentStreakOn(ex, inputs, now);
        // The saved streak is read after statsCurrentStreakOn, so it includes any value just saved
        // there.
        return ReminderStreaks{shown, streakShownAfterReviewAt(inputs.entries, inputs.jokers, statsSavedStreakOn(ex), now, reviewAt)};
    });
}

QCoro::Task<int> StatsRepository::allTimeLearningStreak() const
{
    const QDateTime now = Clock::instance().now();
    // One visit too: the joker variable may be created.
    co_return co_await _db->atomically<int>([now](StatementExecutor &ex) {
        const StreakInputs inputs = statsStreakInputsOn(ex);
        return computeAllTimeStreak(inputs.entries, inputs.jokers, now);
    });
}

QCoro::Task<GameCenterStats> StatsRepository::gameCenterStats(GameCenterSession session) const
{
    GameCenterStats stats;
    stats.bestStreak = co_await allTimeLearningStreak();
    stats.cardsByDay = (co_await cardsByDay()).value;
    stats.known = co_await nbCardKnown();
    stats.mature = co_await nbCardMature();
    // A review session reports the cards reviewed this week; any other session reports the cards
    // learnt.
    auto weekly = session == GameCenterSession::review ? weeklyCardsReviewed() : weeklyCardsLearned();
    stats.weekly = co_await std::move(weekly);
    co_return stats;
}

QCoro::Task<std::vector<StatItem>> StatsRepository::statisticsByLevel() const
{
    const AppDatabasePtr db = _db;
    // Every level's counts in one pass over the cards (rather than two scans per level and one
    // more to choose the levels); the level categories are then matched by their priority.
    const SqlRows counts = co_await db->customSelect(QStringLiteral("SELECT card.level AS level, count(*) AS total, COALESCE(SUM(CASE WHEN ") + learntCardSql()
                                                     + QStringLiteral(" THEN 1 ELSE 0 END), 0) AS learned FROM card LEFT OUTER JOIN card_stat ON "
                                                                      "card.id = card_stat.card_id WHERE ")
                                                     + levelCardCountWhere() + QStringLiteral("GROUP BY card.level"));
    // Counts keyed by level number; rows without a level are left out.
    std::map<qint64, LearnedAndTotal> byLevel;
    for (const SqlRow &row : counts)
        if (const auto level = row.optInt(QStringLiteral("level")))
            byLevel[*level] = LearnedAndTotal{int(row.intValue(QStringLiteral("learned"))), int(row.intValue(QStringLiteral("total")))};
    const SqlRows levels = co_await db->customSelect(QStringLiteral("select c.* from unified_category_view c where c.id like 'level_%' order by c.priority"));
    std::vector<StatItem> out;
    for (const SqlRow &row : levels) {
        // Levels with more than one counted card.
        const auto listed = byLevel.find(row.optInt(QStringLiteral("priority")).value_or(0));
        if (listed == byLevel.end() || listed->second.total <= 1)
            continue;
        StatItem item;
        item.id = row.optText(QStringLiteral("id")).value_or(QString());
        item.name = capShownText(row.optText(QStringLiteral("name")).value_or(QString()));
        // Its figures come from the number after the first underscore of its id, so "level_3"
        // reads level 3. A non-numeric part gives 0, and without a match both counts stay 0.
        const auto counted = byLevel.find(item.id.section(QLatin1Char('_'), 1).toLongLong());
        if (counted != byLevel.end()) {
            item.total = counted->second.total;
            item.learned = counted->second.learned;
        }
        out.push_back(std::move(item));
    }
    co_return out;
}

namespace {

// The pack folder is hidden among the roots, and its child categories are listed instead.
const QString kStatsPackFolderId = QStringLiteral("1673072");

bool statsListedRoot(const SqlRow &row)
{
    // These ids, including the pack folder, are never listed as roots.
    static const QStringList hidden = {QStringLiteral("1638728"), kStatsPackFolderId, QStringLiteral("789722"), QStringLiteral("789937")};
    if (hidden.contains(row.optText(QStringLiteral("id")).value_or(QString())))
        return false;
    const auto priority = statsNumber(row.value(QStringLiteral("priority")));
    // A negative priority hides a root; a missing priority keeps it.
    return !(priority && *priority < 0);
}

} // namespace

// Over the category tree below `id`, each category once: the tree may hold a cycle (from
// content, or a learner category planted by the sync server), which would otherwise be walked
// for ever. A list of categories to visit rather than recursion, so that a deep chain does not
// nest frames either.
QCoro::Task<LearnedAndTotal> countCategorySubtree(AppDatabasePtr db, QString id)
{
    LearnedAndTotal counts;
    // The root is marked seen before the walk starts, so a cycle back to it stops there.
    QSet<QString> seen{id};
    std::vector<QString> pending{id};
    while (!pending.empty()) {
        const QString current = std::move(pending.back());
        pending.pop_back();
        // Each category counts its own cards, and its learnt cards are queried only when it has
        // any.
        const auto total = co_await statsCount(*db, QStringLiteral("SELECT count(*) AS cnt FROM card WHERE card.category = ?"), SqlArgs{current});
        counts.total += total;
        if (total > 0) {
            auto learnedCount = statsCount(
                *db,
                QStringLiteral("SELECT count(*) AS cnt FROM card, card_stat WHERE card.id = card_stat.card_id AND card.category = ? AND ")
                    + learntCardSql(),
                SqlArgs{current});
            counts.learned += co_await std::move(learnedCount);
        }
        const SqlRows children = co_await db->customSelect(QStringLiteral("SELECT id FROM unified_category_view WHERE father_cat_id = ?"), SqlArgs{current});
        // Children are pushed in reverse, so the first child is popped next and the walk goes
        // depth first in query order.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            QString childId = child->at(0).toOptionalText().value_or(QString());
            // A category reached by two paths is counted only once.
            if (!seen.contains(childId)) {
                seen.insert(childId);
                pending.push_back(std::move(childId));
            }
        }
    }
    co_return counts;
}

QCoro::Task<std::vector<StatItem>> StatsRepository::statisticsByCategory() const
{
    const AppDatabasePtr db = _db;
    const SqlRows roots = co_await db->customSelect(QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.father_cat_id is null ORDER BY cat.priority ASC"));
    std::vector<SqlRow> listed;
    for (const SqlRow &row : roots)
        if (statsListedRoot(row))
            listed.push_back(row);
    const SqlRows packs = co_await db->customSelect(QStringLiteral("SELECT * FROM unified_category_view cat WHERE cat.father_cat_id = ? ORDER BY cat.priority ASC"),
                                                    SqlArgs{kStatsPackFolderId});
    // The pack folder's children follow the listed roots, except those of type PACKS.
    for (const SqlRow &row : packs)
        if (row.optText(QStringLiteral("type")) != QStringLiteral("PACKS"))
            listed.push_back(row);

    std::vector<StatItem> out;
    out.reserve(listed.size());
    for (const SqlRow &row : listed) {
        StatItem item;
        item.id = row.optText(QStringLiteral("id")).value_or(QString());
        item.name = capShownText(row.optText(QStringLiteral("name")).value_or(QString()));
        // Each listed category's counts cover its whole subtree, and the categories are walked one
        // after another.
        const LearnedAndTotal counts = co_await countCategorySubtree(db, item.id);
        item.learned = counts.learned;
        item.total = counts.total;
        out.push_back(std::move(item));
    }
    co_return out;
}

QCoro::Task<int> StatsRepository::todayStatValue() const
{
    const AppDatabasePtr db = _db;
    const qint64 nowMs = Clock::instance().nowMs();
    const qint64 endOfToday = statsEndOfTodayMs(nowMs);
    // Sums today's app-time rows in (start, end]; none gives 0.
    co_return int((co_await statsScalar(*db, QStringLiteral("SELECT sum(cast(value as integer)) AS v FROM stat WHERE date > ? AND date <= ? AND name = ?"),
                                        SqlArgs{statsStartOfTodayMs(nowMs), endOfToday, stat_names::dailyAppTime})).value_or(0));
}

QCoro::Task<std::vector<StatEntry>> StatsRepository::statEntriesSince(QDateTime since) const
{
    const AppDatabasePtr db = _db;
    // Reviewed rows from `since` inclusive, oldest first.
    const SqlRows rows = co_await db->customSelect(QStringLiteral("SELECT date, name, value FROM stat WHERE name = ? AND date >= ? ORDER BY date ASC"),
                                                   SqlArgs{stat_names::reviewed, since.toMSecsSinceEpoch()});
    co_return statsEntriesOf(rows);
}

const Provider<StatsRepositoryPtr> statsRepositoryProvider(QStringLiteral("statsRepositoryProvider"), [](Ref &ref) {
    // Watching the database provider gives a new repository whenever the database changes.
    return std::make_shared<StatsRepository>(ref.watch(appDatabaseProvider));
});

} // namespace tolva
