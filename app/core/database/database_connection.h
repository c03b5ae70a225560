#pragma once

// One SQLite connection owned by one worker thread. Statements are jobs run one at a time in
// the order they are sent, from any thread; the sender awaits the result, which resumes it on
// its own thread (the UI thread, or a short-lived worker's event loop). A lease makes the
// worker run only the jobs of one transaction until it ends; every other job waits its turn.
//
// Each hand-off wakes a sleeping thread, which costs more than most statements: what the UI
// thread sends while its loop runs one round goes to the worker together when the loop comes
// round again (before it sleeps), and the results and table notices of one hand-off come back
// to the UI thread in one event.

#include "core/database/database_traffic.h"
#include "core/database/sql_value.h"
#include "core/database/table_updates.h"

#include <QCoreApplication>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace tolva {

class SqliteWorker;

// Runs statements on the worker thread, synchronously. Only the worker hands it out: to job
// bodies and to the set-up run at opening.
class StatementExecutor {
public:
    explicit StatementExecutor(SqliteWorker &worker)
        : _worker(worker)
    {
    }
    SqlRows select(const QString &sql, const SqlArgs &args = {});
    // Runs one statement; a write names its table (writtenTable) and that table is announced
    // once the write is final (at once, or when the enclosing batch or transaction commits).
    ExecResult execute(const QString &sql, const SqlArgs &args = {});
    // Bulk writes: runs `sql` once per row, prepared once; before each step `bindRow(statement,
    // row)` binds every parameter of that row through the SQLite C API (pointers bound as
    // SQLITE_STATIC must outlive this call). Announces its table like execute.
    void executeForEachRow(const QString &sql, size_t rows, const std::function<void(sqlite3_stmt *, size_t)> &bindRow);
    // All or nothing: `body` runs inside a savepoint that is released when it returns and
    // rolled back when it throws.
    void atomically(const std::function<void()> &body);
    // Runs `work` on the UI thread, in order with the table notices.
    void postToUi(std::function<void()> work);
    QString filePath() const;
    sqlite3 *handle() const;

private:
    SqliteWorker &_worker;
};

namespace detail {

// True once the application object is going away: results are then no longer handed back.
bool databasesShuttingDown();

// An object living on the current thread to resume coroutines on, or null when the thread has
// no event loop (then an await blocks until the result is there).
QObject *resumeContext();

// True on the UI thread of a running application.
bool onUiThread();

// Worker thread: queues `deliver` for the UI thread, where it runs in one event with the other
// results and table notices of the same hand-off, in the order they came. False where no
// worker gathers them (the caller then posts on its own).
bool queueForUi(std::function<void()> deliver);

template <class T>
struct JobState : std::enable_shared_from_this<JobState<T>> {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    QObject *context = nullptr;
    // Sent from the UI thread: the result comes back with the worker's other UI results.
    bool fromUi = onUiThread();
    // The event that hands the result over is on its way, or (delivered) has run.
    bool queued = false;
    bool delivered = false;

    void complete(T v)
    {
        std::unique_lock lock(mutex);
        value = std::move(v);
        settle(lock);
    }
    void fail(std::exception_ptr e)
    {
        std::unique_lock lock(mutex);
        error = std::move(e);
        settle(lock);
    }

private:
    void settle(std::unique_lock<std::mutex> &lock)
    {
        done = true;
        if (fromUi && !databasesShuttingDown())
            queued = queueForUi([self = this->shared_from_this()] { self->deliver(); });
        if (queued) {
            lock.unlock();
            cv.notify_all();
            return;
        }
        auto h = std::exchange(waiter, {});
        auto *ctx = context;
        lock.unlock();
        cv.notify_all();
        if (h && !databasesShuttingDown()) {
            QMetaObject::invokeMethod(ctx, [h] { h.resume(); }, Qt::QueuedConnection);
            countEvent();
        }
    }
    // UI thread, in the worker's event.
    void deliver()
    {
        std::unique_lock lock(mutex);
        delivered = true;
        auto h = std::exchange(waiter, {});
        lock.unlock();
        if (h)
            h.resume();
    }
};

template <class T>
class JobAwaiter {
public:
    explicit JobAwaiter(std::shared_ptr<JobState<T>> state)
        : _state(std::move(state))
    {
    }
    // The caller always resumes on its own thread. On the UI thread it resumes from the event
    // loop, never inside the call that sent the statement: code there starts a task and goes
    // on (a provider's build starts a read, then returns its first value, which the read's
    // result must follow), and the table notices that the worker gathered before the result
    // are delivered before the caller goes on. Other threads resume at once when the result is
    // there. A caller with an event loop never waits for the worker: the job may sit behind
    // a transaction whose owner runs on this very thread, and a timed wait would end when a
    // clock says so (a clock set by hand or shifted moves that end by days).
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h)
    {
        QObject *ctx = resumeContext();
        std::unique_lock lock(_state->mutex);
        if (!ctx) {
            _state->cv.wait(lock, [this] { return _state->done; });
            return false;
        }
        if (_state->done && !(_state->queued && !_state->delivered)) {
            lock.unlock();
            if (ctx != QCoreApplication::instance())
                return false;
            // Posted by this thread, behind the notices: the loop runs it without sleeping.
            QMetaObject::invokeMethod(ctx, [h] { h.resume(); }, Qt::QueuedConnection);
            countEvent();
            return true;
        }
        _state->waiter = h;
        _state->context = ctx;
        return true;
    }
    T await_resume()
    {
        std::lock_guard lock(_state->mutex);
        if (_state->error)
            std::rethrow_exception(_state->error);
        return std::move(*_state->value);
    }

private:
    std::shared_ptr<JobState<T>> _state;
};

} // namespace detail

struct Job {
    enum class Kind { Run, BeginLease, CommitLease, RollbackLease, Close };
    Kind kind = Kind::Run;
    // Run, CommitLease, RollbackLease: the lease the job belongs to (0: none).
    quint64 lease = 0;
    // BeginLease: the lease it starts.
    quint64 newLease = 0;
    // The hand-off that brought it to the worker.
    quint64 handOff = 0;
    // Does the work (Run) or reports success (other kinds); completes the awaited state.
    std::function<void(StatementExecutor &)> run;
    std::function<void(std::exception_ptr)> fail;
};

class DatabaseConnection {
public:
    using PathResolver = std::function<QString()>;
    using SetUp = std::function<void(StatementExecutor &)>;

    // Nothing touches the disk until the first statement: then `resolve` gives the file path
    // (on the worker thread), the file is opened, checked and configured, the SQL functions
    // are registered and the set-up runs.
    static std::shared_ptr<DatabaseConnection> open(PathResolver resolve);
    static std::shared_ptr<DatabaseConnection> openFile(const QString &path);

    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    // The set-up run once per opening (the schema repair). The first one given wins; false
    // when one was already there.
    bool installSetUp(SetUp setUp);

    TableUpdateHub &updates() const { return *_hub; }
    // Empty until the first statement resolved it.
    QString path() const;

    template <class T>
    detail::JobAwaiter<T> run(quint64 lease, std::function<T(StatementExecutor &)> body)
    {
        auto state = std::make_shared<detail::JobState<T>>();
        Job job;
        job.lease = lease;
        job.run = [state, body = std::move(body)](StatementExecutor &ex) {
            try {
                state->complete(body(ex));
            } catch (...) {
                state->fail(std::current_exception());
            }
        };
        job.fail = [state](std::exception_ptr e) { state->fail(std::move(e)); };
        submit(std::move(job));
        return detail::JobAwaiter<T>(state);
    }

    // BEGIN IMMEDIATE, queued like any statement; the result is the new lease.
    detail::JobAwaiter<quint64> beginLease();
    // COMMIT (commit true) or ROLLBACK, then the worker is free again. A failed commit rolls
    // back and reports its error.
    detail::JobAwaiter<std::monostate> endLease(quint64 lease, bool commit);
    // Rolls a lease back without waiting (a transaction abandoned half-way).
    void abandonLease(quint64 lease);
    // Closes the file after the statements already sent; later statements fail.
    detail::JobAwaiter<std::monostate> close();

private:
    DatabaseConnection(PathResolver resolve);
    void submit(Job job);

    std::unique_ptr<SqliteWorker> _worker;
    std::unique_ptr<TableUpdateHub, void (*)(TableUpdateHub *)> _hub;
    std::atomic<quint64> _nextLease{1};
};

} // namespace tolva
