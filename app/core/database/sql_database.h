#pragma once

// Statements on one SQLite file, awaited from any thread. AppDatabase (a course database)
// adds its schema and repair; a plain SqlDatabase serves other files and runs no repair.
//
//   auto db = std::make_shared<AppDatabase>(openAppDatabaseExecutor(course.code()));
//   SqlRows rows = co_await db->customSelect("SELECT id, level FROM card WHERE category = ?", categoryId);
//   qint64 level = rows[0].intValue("level");
//   co_await db->customStatement("UPDATE card_stat SET favourite = ? WHERE card_id = ?", 1, cardId);
//   co_await db->transaction([&](Transaction &tx) -> QCoro::Task<void> {
//       co_await tx.customStatement("DELETE FROM new_elem WHERE table_name = ?", table);
//       co_await tx.customStatement("INSERT INTO sync_info (last_sync) VALUES (?)", now);
//   });
//
// Outside coroutines the arguments may also be a braced list: db->customSelect(sql, {id, name}).
//
// Statements run on the connection's worker thread, one at a time, in the order they are sent
// from any thread. Inside a transaction only statements sent through its Transaction run:
// awaiting the database itself from inside the body waits for the commit, that is forever.
// A write announces the table its text names (writtenTable) on the UI thread once it is final;
// writes inside a transaction or batch are announced when it commits, and not at all when it
// rolls back.

#include "core/database/database_connection.h"
#include "core/database/table_info.h"
#include "core/database/sql_value.h"
#include "core/database/table_updates.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>

namespace tolva {

// Arguments given one by one: `co_await db.customSelect(sql, id, name)`. Inside a coroutine,
// GCC 12 cannot compile a braced list ({id, name}) in a co_await expression; this form (or a
// named SqlArgs) avoids it.
template <class... A>
concept SqlValueArgs = sizeof...(A) > 0 && (std::is_constructible_v<SqlValue, A> && ...);

// A list of statements run together, all or nothing, in one visit to the worker.
class Batch {
public:
    void customStatement(QString sql, SqlArgs args = {}) { _statements.emplace_back(std::move(sql), std::move(args)); }
    // Throws ArgumentError at once for a value set that misses a required column.
    void insert(const Companion &values, InsertMode mode = InsertMode::Insert)
    {
        _statements.push_back(values.insertStatement(mode));
    }
    bool isEmpty() const { return _statements.empty(); }
    size_t size() const { return _statements.size(); }
    const std::vector<std::pair<QString, SqlArgs>> &statements() const { return _statements; }

private:
    std::vector<std::pair<QString, SqlArgs>> _statements;
};

namespace detail {
// One job on the worker, all or nothing (SqlDatabase::atomically).
template <class T>
QCoro::Task<T> atomicallyOn(std::shared_ptr<DatabaseConnection> c, quint64 lease, std::function<T(StatementExecutor &)> body)
{
    std::function<T(StatementExecutor &)> job = [body = std::move(body)](StatementExecutor &ex) {
        std::optional<T> result;
        ex.atomically([&] { result.emplace(body(ex)); });
        return std::move(*result);
    };
    auto awaiter = c->run<T>(lease, std::move(job));
    co_return co_await awaiter;
}

} // namespace detail

// The statements of one transaction; handed to the body of SqlDatabase::transaction.
class Transaction {
public:
    QCoro::Task<SqlRows> customSelect(QString sql, SqlArgs args = {});
    QCoro::Task<ExecResult> customStatement(QString sql, SqlArgs args = {});
    template <class... A>
        requires SqlValueArgs<A...>
    QCoro::Task<SqlRows> customSelect(QString sql, A &&...args)
    {
        return customSelect(std::move(sql), SqlArgs{SqlValue(std::forward<A>(args))...});
    }
    template <class... A>
        requires SqlValueArgs<A...>
    QCoro::Task<ExecResult> customStatement(QString sql, A &&...args)
    {
        return customStatement(std::move(sql), SqlArgs{SqlValue(std::forward<A>(args))...});
    }
    QCoro::Task<ExecResult> insert(const Companion &values, InsertMode mode = InsertMode::Insert);
    QCoro::Task<void> batch(Batch batch);
    // See SqlDatabase::atomically.
    template <class T>
    QCoro::Task<T> atomically(std::function<T(StatementExecutor &)> body)
    {
        return detail::atomicallyOn<T>(_connection, _lease, std::move(body));
    }

private:
    friend class SqlDatabase;
    Transaction(std::shared_ptr<DatabaseConnection> connection, quint64 lease)
        : _connection(std::move(connection))
        , _lease(lease)
    {
    }
    std::shared_ptr<DatabaseConnection> _connection;
    quint64 _lease;
};

namespace detail {
template <class T>
struct TaskValue;
template <class T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};

// Rolls back a lease whose transaction coroutine was dropped before it ended.
class LeaseGuard {
public:
    LeaseGuard(std::shared_ptr<DatabaseConnection> connection, quint64 lease)
        : _connection(std::move(connection))
        , _lease(lease)
    {
    }
    ~LeaseGuard()
    {
        if (_lease)
            _connection->abandonLease(_lease);
    }
    void dismiss() { _lease = 0; }

private:
    std::shared_ptr<DatabaseConnection> _connection;
    quint64 _lease;
};
} // namespace detail

class SqlDatabase {
public:
    explicit SqlDatabase(std::shared_ptr<DatabaseConnection> connection)
        : _connection(std::move(connection))
    {
    }
    virtual ~SqlDatabase() = default;
    SqlDatabase(const SqlDatabase &) = delete;
    SqlDatabase &operator=(const SqlDatabase &) = delete;

    QCoro::Task<SqlRows> customSelect(QString sql, SqlArgs args = {});
    QCoro::Task<ExecResult> customStatement(QString sql, SqlArgs args = {});
    template <class... A>
        requires SqlValueArgs<A...>
    QCoro::Task<SqlRows> customSelect(QString sql, A &&...args)
    {
        return customSelect(std::move(sql), SqlArgs{SqlValue(std::forward<A>(args))...});
    }
    template <class... A>
        requires SqlValueArgs<A...>
    QCoro::Task<ExecResult> customStatement(QString sql, A &&...args)
    {
        return customStatement(std::move(sql), SqlArgs{SqlValue(std::forward<A>(args))...});
    }
    QCoro::Task<ExecResult> insert(const Companion &values, InsertMode mode = InsertMode::Insert);
    QCoro::Task<void> batch(Batch batch);
    // Runs `body` on the worker thread in one visit, all or nothing: statements that depend on
    // each other's results (read, then write what the read decides) cost one trip to the worker
    // and one commit. The body must not wait for anything but its own statements.
    template <class T>
    QCoro::Task<T> atomically(std::function<T(StatementExecutor &)> body)
    {
        return detail::atomicallyOn<T>(_connection, 0, std::move(body));
    }

    // Runs `body(Transaction&)`, a coroutine, between BEGIN IMMEDIATE and COMMIT; an exception
    // that escapes it rolls back and is rethrown. The result is the body's.
    template <class F>
    auto transaction(F body) -> std::invoke_result_t<F, Transaction &>
    {
        using R = typename detail::TaskValue<std::invoke_result_t<F, Transaction &>>::type;
        return runTransaction<R, F>(std::move(body));
    }

    // Closes the file once the statements already sent have run; later statements fail.
    QCoro::Task<void> close();

    // Table-change notices of this database (shared with every handle on the connection).
    TableUpdateHub &tableUpdates() const { return _connection->updates(); }
    const std::shared_ptr<DatabaseConnection> &connection() const { return _connection; }

private:
    template <class R, class F>
    QCoro::Task<R> runTransaction(F body)
    {
        auto connection = _connection;
        auto begin = connection->beginLease();
        const quint64 lease = co_await begin;
        detail::LeaseGuard guard(connection, lease);
        Transaction tx(connection, lease);
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
        try {
            auto task = body(tx);
            if constexpr (std::is_void_v<R>) {
                co_await std::move(task);
                result = true;
            } else {
                result.emplace(co_await std::move(task));
            }
        } catch (...) {
            error = std::current_exception();
        }
        guard.dismiss();
        if (error) {
            auto rollback = connection->endLease(lease, false);
            co_await rollback;
            std::rethrow_exception(error);
        }
        auto commit = connection->endLease(lease, true);
        co_await commit;
        if constexpr (!std::is_void_v<R>)
            co_return std::move(*result);
    }

    std::shared_ptr<DatabaseConnection> _connection;
};

} // namespace tolva
