#pragma once

// A benchmark and its baseline measured in turn, repetition by repetition, in one run: a drift
// of the machine (the disk's sync time, another process) then touches both alike, and the
// ratio holds on another machine where the absolute figures do not. Also counts what the
// database layer spent per repetition of the measured side.

#include "core/database/database_connection.h"
#include "core/database/database_traffic.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tolva::bench {

inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class Interleaved {
public:
    using Clock = std::chrono::steady_clock;

    // The measured side's time of one repetition (µs) and what it cost the database layer.
    void measured(double us, const DatabaseTraffic &used)
    {
        _measured.push_back(us);
        _jobs.push_back(double(used.jobs));
        _events.push_back(double(used.events));
        _requests.push_back(double(used.requests));
    }
    void baseline(double us) { _baseline.push_back(us); }

    // Counters: medians of each side (µs, "us" and "<baseline>_us"), the median of the
    // per-repetition ratios ("<baseline>_ratio"), and the jobs, events and requests of one
    // repetition (the median, and the largest seen). A budget is a bound on that ratio:
    // "<baseline>_ratio_budget" beside it, and "<baseline>_ratio_met" (1 or 0) for the median.
    void report(benchmark::State &state, const std::string &baselineName, std::optional<double> budget = std::nullopt) const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(_measured.size(), _baseline.size()); ++i)
            if (_baseline[i] > 0)
                ratios.push_back(_measured[i] / _baseline[i]);
        state.counters["us"] = medianOf(_measured);
        state.counters[baselineName + "_us"] = medianOf(_baseline);
        const double ratio = medianOf(ratios);
        state.counters[baselineName + "_ratio"] = ratio;
        if (budget) {
            state.counters[baselineName + "_ratio_budget"] = *budget;
            state.counters[baselineName + "_ratio_met"] = !ratios.empty() && ratio <= *budget ? 1 : 0;
        }
        if (!_jobs.empty()) {
            state.counters["jobs"] = medianOf(_jobs);
            state.counters["jobs_max"] = *std::max_element(_jobs.begin(), _jobs.end());
            state.counters["events"] = medianOf(_events);
            state.counters["events_max"] = *std::max_element(_events.begin(), _events.end());
            state.counters["requests"] = medianOf(_requests);
        }
    }

private:
    std::vector<double> _measured;
    std::vector<double> _baseline;
    std::vector<double> _jobs;
    std::vector<double> _events;
    std::vector<double> _requests;
};

inline double microsecondsSince(Interleaved::Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Interleaved::Clock::now() - start).count();
}

// Runs the UI thread's loop until the database layer is quiet: every request handed to a
// worker since `since` has run, its result has come back, and a few rounds of the loop sent
// nothing more.
inline void settleDatabase(const DatabaseTraffic &since)
{
    int quietRounds = 0;
    while (quietRounds < 3) {
        const DatabaseTraffic before = databaseTraffic();
        const DatabaseTraffic used = before - since;
        // A request is out: sleep until its result comes.
        QCoreApplication::processEvents(used.completed < used.requests ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
        const DatabaseTraffic after = databaseTraffic();
        const bool still = after.jobs == before.jobs && after.events == before.events && after.completed == before.completed;
        quietRounds = still && (after - since).completed == (after - since).requests ? quietRounds + 1 : 0;
    }
}

// Runs `task` on the UI thread's loop to its end, sleeping while it waits, as a screen's task
// runs.
inline void runToEnd(QCoro::Task<void> task)
{
    bool done = false;
    auto settle = [](QCoro::Task<void> t, bool &flag) -> QCoro::Task<void> {
        co_await std::move(t);
        flag = true;
    }(std::move(task), done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The bare hand-off: an empty job to the worker and back, awaited on the UI thread.
inline double bareHandOff(DatabaseConnection &connection)
{
    const auto start = Interleaved::Clock::now();
    runToEnd([](DatabaseConnection &c) -> QCoro::Task<void> {
        auto awaiter = c.run<int>(0, [](StatementExecutor &) { return 0; });
        co_await awaiter;
    }(connection));
    return microsecondsSince(start);
}

// The statements a connection's worker runs while it is on, with their values written in, so
// that raw SQLite can run the very same SQL as a baseline.
class StatementTrace {
public:
    explicit StatementTrace(std::shared_ptr<DatabaseConnection> connection)
        : _connection(std::move(connection))
    {
        set(true);
    }
    ~StatementTrace() { set(false); }
    std::vector<std::string> take()
    {
        std::lock_guard lock(_mutex);
        return std::exchange(_statements, {});
    }

private:
    void set(bool on)
    {
        auto awaiter = _connection->run<int>(0, [this, on](StatementExecutor &ex) {
            sqlite3_trace_v2(ex.handle(), on ? SQLITE_TRACE_STMT : 0, on ? &StatementTrace::traced : nullptr, this);
            return 0;
        });
        auto waiting = [](decltype(awaiter) a) -> QCoro::Task<int> { co_return co_await a; };
        QCoro::waitFor(waiting(std::move(awaiter)));
    }
    static int traced(unsigned, void *context, void *statement, void *text)
    {
        // Trigger programs come as comments; their statements run inside the traced one.
        if (static_cast<const char *>(text)[0] == '-')
            return 0;
        char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
        if (!sql)
            return 0;
        auto *self = static_cast<StatementTrace *>(context);
        std::lock_guard lock(self->_mutex);
        self->_statements.emplace_back(sql);
        sqlite3_free(sql);
        return 0;
    }
    std::shared_ptr<DatabaseConnection> _connection;
    std::mutex _mutex;
    std::vector<std::string> _statements;
};

// Raw SQLite on the same file, on the calling thread, with a 32 MiB page cache and the file
// mapped into memory (the fastest it reads, whatever sizes the connection keeps): runs a list
// of statements, reading every column of every row; its time in µs.
class RawReplay {
public:
    explicit RawReplay(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-32768; PRAGMA mmap_size=1073741824",
                     nullptr, nullptr, nullptr);
    }
    ~RawReplay()
    {
        for (auto &[sql, stmt] : _prepared)
            sqlite3_finalize(stmt);
        sqlite3_close_v2(_db);
    }
    double run(const std::vector<std::string> &statements)
    {
        const auto start = Interleaved::Clock::now();
        for (const std::string &sql : statements) {
            sqlite3_stmt *&stmt = _prepared[sql];
            if (!stmt)
                sqlite3_prepare_v2(_db, sql.c_str(), int(sql.size()), &stmt, nullptr);
            if (!stmt)
                continue;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            }
            sqlite3_reset(stmt);
        }
        return microsecondsSince(start);
    }

private:
    sqlite3 *_db = nullptr;
    std::map<std::string, sqlite3_stmt *> _prepared;
};

} // namespace tolva::bench
