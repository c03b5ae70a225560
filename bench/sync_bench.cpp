// Synchronisation: building the request for 20,000 changed rows, applying an answer of 20,000
// rows (half new, half updates) against the same writes run directly in one transaction, and
// applying very large answers of short rows (time and the resident memory they add).

#include "features/course_database/app_database.h"
#include "features/sync/sync_engine.h"
#include "generated_course.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

using namespace tolva;
using bench::wait;
using SyncBenchJson = nlohmann::ordered_json;

namespace {

constexpr int kSyncBenchRows = 20000;
// Listed in card_stat's column order with card_id first; BM_DirectInsertUpdate20k builds its
// statement text from this order.
const char *const kSyncBenchColumns[] = {"card_id",        "firstViewTime", "previousInterval", "interval",   "previousDue",
                                         "due",            "isDue",         "previousEFactor",  "eFactor",    "reponseNb",
                                         "successiveRep",  "thinkingDuration", "totalDuration", "averageDuration", "nbOK",
                                         "nbKO",           "tState",        "favourite"};

// `rows` card states with ids from 1, written through the change-log triggers.
void syncBenchFill(AppDatabase &db, int rows)
{
    // Ids run from 1 to `rows`. These values differ from syncBenchRow's (for example interval 2.5
    // against 4.5), so applying an answer over these rows changes each one.
    wait(db.customStatement(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, previousEFactor, eFactor, "
        "reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, nbOK, nbKO, tState, favourite) "
        "SELECT i, 1700000000.25 + i, 1, 2.5, 1700000000, 1700086400.5 + i, 0, 2.5, 2.6, 3, 1, 4.5, 12.25, 4.1, 2, 1, 1, i % 2 FROM n")
                                .arg(rows)));
}

// Same columns and values that bindRow binds, so the applied and the direct benchmarks write
// identical data; favourite is a JSON boolean, true every third id.
SyncBenchJson syncBenchRow(int id)
{
    return {{"card_id", id},      {"firstViewTime", 1700000100.5 + id}, {"previousInterval", 2}, {"interval", 4.5},
            {"previousDue", 1700000000}, {"due", 1700172800.25 + id}, {"isDue", 1}, {"previousEFactor", 2.6},
            {"eFactor", 2.7},     {"reponseNb", 4}, {"successiveRep", 2}, {"thinkingDuration", 3.5},
            {"totalDuration", 14.25}, {"averageDuration", 3.6}, {"nbOK", 3}, {"nbKO", 1}, {"tState", 2}, {"favourite", id % 3 == 0}};
}

// A new file per round, named sync_<round>.db, so each timed run starts from the same state. The
// table is created only if absent, and last_sync is set to 1700000000000.
std::shared_ptr<AppDatabase> syncBenchDb(QTemporaryDir &dir, int round)
{
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("sync_%1.db").arg(round))));
    wait(db->customStatement(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_info (last_sync TIMESTAMP);")));
    wait(db->customStatement(QStringLiteral("INSERT INTO sync_info (last_sync) VALUES (1700000000000)")));
    return db;
}

// Ignores the request bytes and always answers the same text with status 200. The lambda holds the
// shared pointer, so the text outlives every engine built from it.
SyncTransport syncBenchTransport(std::shared_ptr<const QString> answer)
{
    return [answer](QByteArray) -> QCoro::Task<SyncTransportAnswer> { co_return SyncTransportAnswer{*answer, 200}; };
}

void BM_SyncBuildRequest20k(benchmark::State &state)
{
    QTemporaryDir dir;
    auto db = syncBenchDb(dir, 0);
    syncBenchFill(*db, kSyncBenchRows);
    // A refusal: the request is read, built and handed over; nothing is applied.
    auto answer = std::make_shared<const QString>(QStringLiteral("{\"result\":\"ERROR\",\"message\":\"bench\"}"));
    SyncEngine engine(db, syncBenchTransport(answer));
    // initSync runs once, untimed, before any syncNow.
    wait(engine.initSync());
    for (auto _ : state) {
        // Each iteration must report all 20,000 rows sent; a shortfall marks the run as failed.
        const SyncResult r = wait(engine.syncNow(SyncInfo{}));
        if (r.sent != kSyncBenchRows)
            state.SkipWithError("rows missing");
    }
    // Items are iterations × rows, so the report gives rows per second.
    state.SetItemsProcessed(state.iterations() * kSyncBenchRows);
    wait(db->close());
}
BENCHMARK(BM_SyncBuildRequest20k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_SyncApplyAnswer20k(benchmark::State &state)
{
    QTemporaryDir dir;
    // The answer is built and serialised once, outside the loop, and shared by every round.
    SyncBenchJson rows = SyncBenchJson::array();
    for (int id = 1; id <= kSyncBenchRows; ++id)
        rows.push_back(syncBenchRow(id));
    // syncDate is later than the stored last_sync of 1700000000000.
    const SyncBenchJson body = {{"result", "OK"}, {"syncDate", 1700000999000}, {"data", {{"card_stat", rows}}}};
    auto answer = std::make_shared<const QString>(QString::fromStdString(body.dump()));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = syncBenchDb(dir, ++round);
        // Ids 1 to 10000 already exist, so answer ids 1 to 10000 become updates and 10001 to 20000
        // become inserts: the half-and-half split.
        syncBenchFill(*db, kSyncBenchRows / 2);
        // new_elem is emptied after the fill and before the engine is set up; all setup stays
        // outside the timing.
        wait(db->customStatement(QStringLiteral("DELETE FROM new_elem")));
        SyncEngine engine(db, syncBenchTransport(answer));
        wait(engine.initSync());
        state.ResumeTiming();

        const SyncResult r = wait(engine.syncNow(SyncInfo{}));

        state.PauseTiming();
        // Checked while paused so the check is not timed; each of the 20,000 rows must be
        // received.
        if (r.received != kSyncBenchRows)
            state.SkipWithError("rows missing");
        wait(db->close());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSyncBenchRows);
}
BENCHMARK(BM_SyncApplyAnswer20k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same 10,000 updates and 10,000 inserts, prepared once and bound straight from values,
// in one transaction: the floor the apply step is compared with.
void BM_DirectInsertUpdate20k(benchmark::State &state)
{
    QTemporaryDir dir;
    QStringList names, sets, marks;
    // names and marks cover all 18 columns. sets leaves out card_id, which becomes the WHERE key,
    // so each statement takes 18 parameters: 17 set columns plus the key for the update, and 18
    // columns for the insert.
    for (const char *c : kSyncBenchColumns) {
        names << QString::fromLatin1(c);
        marks << QStringLiteral("?");
        if (QLatin1String(c) != QLatin1String("card_id"))
            sets << QString::fromLatin1(c) + QStringLiteral(" = ?");
    }
    const QString insert = QStringLiteral("INSERT OR IGNORE INTO card_stat (%1) VALUES (%2)").arg(names.join(','), marks.join(','));
    const QString update = QStringLiteral("UPDATE card_stat SET %1 WHERE card_id = ?").arg(sets.join(", "));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = syncBenchDb(dir, 1000 + ++round);
        syncBenchFill(*db, kSyncBenchRows / 2);
        state.ResumeTiming();

        std::function<int(StatementExecutor &)> job = [&](StatementExecutor &ex) {
            // Binds 18 values in column order. SQLite's parameter indexes start at 1, so the key
            // goes first for the insert and last, at index 18, for the update's WHERE.
            const auto bindRow = [](sqlite3_stmt *st, int id, bool keyLast) {
                int p = 1;
                if (!keyLast)
                    sqlite3_bind_int64(st, p++, id);
                // These five, in order, fill firstViewTime through due.
                const double reals[] = {1700000100.5 + id, 2, 4.5, 1700000000, 1700172800.25 + id};
                for (double r : reals)
                    sqlite3_bind_double(st, p++, r);
                sqlite3_bind_int64(st, p++, 1);
                for (double r : {2.6, 2.7})
                    sqlite3_bind_double(st, p++, r);
                for (int n : {4, 2})
                    sqlite3_bind_int64(st, p++, n);
                for (double r : {3.5, 14.25, 3.6})
                    sqlite3_bind_double(st, p++, r);
                for (int n : {3, 1, 2, id % 3 == 0 ? 1 : 0})
                    sqlite3_bind_int64(st, p++, n);
                if (keyLast)
                    sqlite3_bind_int64(st, p, id);
            };
            // Both loops run inside one atomically call, the single transaction this benchmark
            // compares against.
            ex.atomically([&] {
                // i runs from 0, so updates cover ids 1 to 10000 and inserts cover 10001 to 20000.
                ex.executeForEachRow(update, kSyncBenchRows / 2, [&](sqlite3_stmt *st, size_t i) { bindRow(st, int(i) + 1, true); });
                ex.executeForEachRow(insert, kSyncBenchRows / 2,
                                     [&](sqlite3_stmt *st, size_t i) { bindRow(st, kSyncBenchRows / 2 + int(i) + 1, false); });
            });
            // The job's return value is not used.
            return 0;
        };
        QCoro::waitFor(db->connection()->run(0, std::move(job)));

        state.PauseTiming();
        wait(db->close());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSyncBenchRows);
}
BENCHMARK(BM_DirectInsertUpdate20k)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The process's resident memory in MiB: now ("VmRSS") or its peak ("VmHWM").
double residentMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Returns 0 when the file cannot be opened or the field is absent.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Skips the field name and the character after it, trims, then takes the first token. For
        // example "VmHWM:\t  204800 kB" gives 204800 / 1024 = 200.0 MiB.
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// Starts a new peak of resident memory (Linux: "5" to clear_refs).
void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // If the file cannot be opened, nothing is reset, and VmHWM keeps any earlier, higher peak.
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// A very large answer: `rows` new card states of one member each ({"card_id":n}, 14 to 20 bytes
// a row, as a hostile server may send up to the answer's size limit), applied to an empty table.
// Counters: the answer's MiB, and the resident memory the exchange added at its peak.
void BM_SyncApplyLargeAnswer(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    // Each row is {"card_id":n} plus a comma, that is 12 characters plus the digits of n. That
    // gives 14 bytes for id 1 and 20 bytes for id 3000000.
    std::string body = "{\"result\":\"OK\",\"syncDate\":1700000999000,\"data\":{\"card_stat\":[";
    for (int id = 1; id <= rows; ++id) {
        if (id > 1)
            body += ',';
        body += "{\"card_id\":" + std::to_string(id) + '}';
    }
    body += "]}}";
    auto answer = std::make_shared<const QString>(QString::fromStdString(body));
    // Measured before the body is replaced, while it still holds the full text.
    const double answerMiB = double(body.size()) / (1024.0 * 1024.0);
    // Once the QString copy exists, the body is replaced with an empty string, so only `answer`
    // holds the text during the runs.
    body = std::string();
    double peak = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto db = syncBenchDb(dir, 2000 + ++round);
        SyncEngine engine(db, syncBenchTransport(answer));
        wait(engine.initSync());
        // Read after the engine is set up, so setup memory is not counted as added by the
        // exchange.
        const double before = residentMiB("VmRSS:");
        resetPeakMemory();
        state.ResumeTiming();

        const SyncResult r = wait(engine.syncNow(SyncInfo{}));

        state.PauseTiming();
        // The peak since the reset minus the resident memory beforehand; the largest such value
        // over all iterations is kept.
        peak = std::max(peak, residentMiB("VmHWM:") - before);
        if (r.received != rows)
            state.SkipWithError("rows missing");
        wait(db->close());
        state.ResumeTiming();
    }
    state.counters["answer_MiB"] = answerMiB;
    state.counters["peak_added_MiB"] = peak;
    state.SetItemsProcessed(state.iterations() * rows);
}
// One iteration each, at 300,000 and 3,000,000 rows.
BENCHMARK(BM_SyncApplyLargeAnswer)->Arg(300000)->Arg(3000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
