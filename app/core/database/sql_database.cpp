/*
 * Sends every select, write, insert and batch of a Transaction or a SqlDatabase through three
 * helpers, each of which wraps the statement in a job lambda and awaits DatabaseConnection::run
 * for it on the worker. A Transaction passes its own lease, so its statements run inside its open
 * transaction; the database passes lease 0. The helpers are coroutines that take the connection
 * pointer, the text and the arguments by value, so these live in the coroutine frame after the
 * public method has returned.
 */
#include "core/database/sql_database.h"

namespace tolva {

namespace {

// The awaiters are built in statements of their own: GCC 12 mishandles temporaries with
// destructors (the job lambdas) inside a co_await expression.
QCoro::Task<SqlRows> selectOn(std::shared_ptr<DatabaseConnection> c, quint64 lease, QString sql, SqlArgs args)
{
    // The lambda copies the text and the arguments, so the job owns everything it reads when it
    // runs on the worker thread.
    std::function<SqlRows(StatementExecutor &)> body = [sql, args](StatementExecutor &ex) { return ex.select(sql, args); };
    auto awaiter = c->run<SqlRows>(lease, std::move(body));
    co_return co_await awaiter;
}

QCoro::Task<ExecResult> executeOn(std::shared_ptr<DatabaseConnection> c, quint64 lease, QString sql, SqlArgs args)
{
    std::function<ExecResult(StatementExecutor &)> body = [sql, args](StatementExecutor &ex) { return ex.execute(sql, args); };
    auto awaiter = c->run<ExecResult>(lease, std::move(body));
    co_return co_await awaiter;
}

QCoro::Task<void> batchOn(std::shared_ptr<DatabaseConnection> c, quint64 lease, Batch batch)
{
    // An empty batch returns at once, with no trip to the worker and no transaction opened.
    if (batch.isEmpty())
        co_return;
    std::function<std::monostate(StatementExecutor &)> body = [batch](StatementExecutor &ex) {
        // All statements of the batch run as one unit, so a statement that throws leaves none of
        // the batch written.
        ex.atomically([&] {
            for (const auto &[sql, args] : batch.statements())
                ex.execute(sql, args);
        });
        // run is templated on a value type, so std::monostate stands in for a job that returns
        // nothing.
        return std::monostate{};
    };
    auto awaiter = c->run<std::monostate>(lease, std::move(body));
    co_await awaiter;
}

} // namespace

// --- Transaction ---------------------------------------------------------------------------

QCoro::Task<SqlRows> Transaction::customSelect(QString sql, SqlArgs args)
{
    // Not a coroutine: it returns the helper's task, tied to this transaction's lease.
    return selectOn(_connection, _lease, std::move(sql), std::move(args));
}

QCoro::Task<ExecResult> Transaction::customStatement(QString sql, SqlArgs args)
{
    return executeOn(_connection, _lease, std::move(sql), std::move(args));
}

QCoro::Task<ExecResult> Transaction::insert(const Companion &values, InsertMode mode)
{
    // insertStatement runs at the call, so a missing required column throws here, before any task
    // exists or any statement is sent.
    auto [sql, args] = values.insertStatement(mode);
    return executeOn(_connection, _lease, std::move(sql), std::move(args));
}

QCoro::Task<void> Transaction::batch(Batch batch)
{
    return batchOn(_connection, _lease, std::move(batch));
}

// --- SqlDatabase ---------------------------------------------------------------------------

QCoro::Task<SqlRows> SqlDatabase::customSelect(QString sql, SqlArgs args)
{
    // Lease 0 runs outside any transaction; while one is open, this waits until it commits.
    return selectOn(_connection, 0, std::move(sql), std::move(args));
}

QCoro::Task<ExecResult> SqlDatabase::customStatement(QString sql, SqlArgs args)
{
    return executeOn(_connection, 0, std::move(sql), std::move(args));
}

QCoro::Task<ExecResult> SqlDatabase::insert(const Companion &values, InsertMode mode)
{
    auto [sql, args] = values.insertStatement(mode);
    return executeOn(_connection, 0, std::move(sql), std::move(args));
}

QCoro::Task<void> SqlDatabase::batch(Batch batch)
{
    return batchOn(_connection, 0, std::move(batch));
}

QCoro::Task<void> SqlDatabase::close()
{
    // The copied pointer keeps the connection alive across the suspension even if this SqlDatabase
    // is destroyed meanwhile.
    auto connection = _connection;
    auto awaiter = connection->close();
    co_await awaiter;
}

} // namespace tolva
