#pragma once

// The open database of one course.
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
#include "core/database/schema.h"
#include "core/database/sql_value.h"
#include "core/database/table_updates.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>

namespace tolva {

class Clock;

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

// The statements of one transaction; handed to the body of AppDatabase::transaction.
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

private:
    friend class AppDatabase;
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

class AppDatabase {
public:
    // The first AppDatabase made around a connection runs the repair when the file opens;
    // later ones (the handles of import and synchronisation workers) share the opened file.
    // The seed rows take "now" from `clock` (the application's clock when null).
    explicit AppDatabase(std::shared_ptr<DatabaseConnection> connection, std::shared_ptr<Clock> clock = nullptr);
    ~AppDatabase();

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

    static const TableInfo &cards() { return schema::cards(); }
    static const TableInfo &cardStats() { return schema::cardStats(); }
    static const TableInfo &categories() { return schema::categories(); }
    static const TableInfo &userCards() { return schema::userCards(); }
    static const TableInfo &userCategories() { return schema::userCategories(); }
    static const TableInfo &stats() { return schema::stats(); }
    static const TableInfo &variables() { return schema::variables(); }
    static const TableInfo &userVariables() { return schema::userVariables(); }
    static const IndexInfo &indexCardLevel() { return schema::indexCardLevel(); }
    static const IndexInfo &indexCardStatLink() { return schema::indexCardStatLink(); }
    static const IndexInfo &indexCardCategory() { return schema::indexCardCategory(); }
    static const IndexInfo &indexCardTags() { return schema::indexCardTags(); }
    static const IndexInfo &indexCardStatReview() { return schema::indexCardStatReview(); }
    static const IndexInfo &indexCategoryFather() { return schema::indexCategoryFather(); }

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

using AppDatabasePtr = std::shared_ptr<AppDatabase>;

// "quendrel_" + the course code: the stem of the course's database file.
QString databaseFileStem(const QString &code);
// The course's database file in the application's data folder. Throws ArgumentError for a
// code that is not a plain course code (it would leave the folder).
QString databaseFilePath(const QString &code);

// A connection to the course's database file; nothing touches the disk before the first
// statement.
std::shared_ptr<DatabaseConnection> openAppDatabaseExecutor(const QString &code);

// The repair run at every opening (the first AppDatabase's set-up): creates what is missing,
// seeds a new or repaired file, writes the schema version. Worker thread.
void repairAppDatabase(StatementExecutor &ex, qint64 nowMs);

} // namespace tolva
