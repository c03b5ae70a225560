/*
 * Records the id moves of cards and categories that this device's exchanges make, in the card_move
 * and category_move tables, and lets screens follow the id they show to its new one. The writers
 * run inside an exchange's job on the executor. Readers ask for moves whose seq is above the last
 * one seen, and listeners fire when a table changes. MoveFollower ties these together: it takes
 * the current last seq, subscribes, and on each notice reads newer moves, calling back when the
 * screen still holds the moved id. Each table is created on first use, so no reader meets a
 * missing table.
 */
#include "features/sync/own_card_move.h"

#include "core/async.h"
#include "core/database/database_connection.h"
#include "core/database/sql_database.h"
#include "core/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <tuple>

namespace tolva {

namespace {

// The autoincrementing seq gives the order of moves, and replaying them in that order follows
// chains of moves.
const QString kCreateCardMove = QStringLiteral("CREATE TABLE IF NOT EXISTS card_move (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                                               "from_id INTEGER NOT NULL, to_id INTEGER NOT NULL)");
const QString kCreateCategoryMove = QStringLiteral("CREATE TABLE IF NOT EXISTS category_move (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                                                   "from_id TEXT NOT NULL, to_id TEXT NOT NULL)");

// One visit to the worker, with the table made where it is missing.
QCoro::Task<qint64> lastMove(SqlDatabase &db, QString create, QString table)
{
    std::function<qint64(StatementExecutor &)> body = [create, table](StatementExecutor &ex) {
        ex.execute(create);
        const SqlRows rows = ex.select(QStringLiteral("SELECT MAX(seq) FROM ") + table);
        // MAX over an empty table yields a single NULL, which reads as 0: no move yet.
        return rows.empty() ? 0 : rows.front().at(0).toOptionalInt().value_or(0);
    };
    auto reading = db.connection()->run<qint64>(0, std::move(body));
    co_return co_await reading;
}

// The resume point names the cards of the path's step it stopped at.
void remapResumePoint(StatementExecutor &ex, qint64 from, qint64 to)
{
    // With no resume record there is nothing to remap.
    const SqlRows rows = ex.select(QStringLiteral("SELECT value FROM local_param WHERE name = 'learningResume'"));
    if (rows.empty())
        return;
    const QString text = rows.front().at(0).toOptionalText().value_or(QString());
    // Parsing without exceptions: text that is not JSON, or a record without a cards array, is
    // left as it is. Every integer entry equal to `from` is replaced.
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (record.is_discarded() || !record.is_object() || !record.contains("cards") || !record["cards"].is_array())
        return;
    bool changed = false;
    for (auto &card : record["cards"]) {
        if (card.is_number_integer() && card.get<qint64>() == from) {
            card = to;
            changed = true;
        }
    }
    if (changed)
        ex.execute(QStringLiteral("UPDATE local_param SET value = ? WHERE name = 'learningResume'"), {QString::fromStdString(record.dump())});
}

} // namespace

void followOwnCardMove(StatementExecutor &ex, qint64 from, qint64 to)
{
    remapResumePoint(ex, from, to);
    // The table is created inside the same job, so the insert below never fails on a fresh
    // database.
    ex.execute(kCreateCardMove);
    // Announced with the exchange's other writes, once it committed.
    ex.execute(QStringLiteral("INSERT INTO card_move (from_id, to_id) VALUES (?, ?)"), {from, to});
}

QCoro::Task<qint64> lastCardMove(SqlDatabase &db)
{
    co_return co_await lastMove(db, kCreateCardMove, kCardMoveTable);
}

qint64 CardMoves::follow(qint64 id) const
{
    // Moves apply in seq order, so chains are followed. Example: with (4,7) then (7,9), id 4 ends
    // as 9; a later (9,4) would bring it back to 4.
    for (const auto &[from, to] : moves) {
        if (from == id)
            id = to;
    }
    return id;
}

CardMoves cardMovesAfterOn(StatementExecutor &ex, qint64 after)
{
    ex.execute(kCreateCardMove);
    const SqlRows rows = ex.select(QStringLiteral("SELECT seq, from_id, to_id FROM card_move WHERE seq > ? ORDER BY seq"), {after});
    CardMoves out;
    // With no newer rows, last stays at `after`, so a caller's mark never goes back.
    out.last = after;
    for (const SqlRow &row : rows) {
        out.moves.emplace_back(row.at(1).toOptionalInt().value_or(0), row.at(2).toOptionalInt().value_or(0));
        out.last = row.at(0).toOptionalInt().value_or(out.last);
    }
    return out;
}

QCoro::Task<CardMoves> cardMovesAfter(SqlDatabase &db, qint64 after)
{
    std::function<CardMoves(StatementExecutor &)> body = [after](StatementExecutor &ex) { return cardMovesAfterOn(ex, after); };
    auto reading = db.connection()->run<CardMoves>(0, std::move(body));
    co_return co_await reading;
}

QCoro::Task<std::pair<qint64, qint64>> followCardMoves(SqlDatabase &db, qint64 id, qint64 after)
{
    const CardMoves moves = co_await cardMovesAfter(db, after);
    co_return std::make_pair(moves.follow(id), moves.last);
}

TableSubscription listenCardMoves(SqlDatabase &db, std::function<void()> moved)
{
    return db.connection()->updates().listen({kCardMoveTable}, [moved = std::move(moved)](const QSet<QString> &) { moved(); });
}

void followOwnCategoryMove(StatementExecutor &ex, const QString &from, const QString &to)
{
    ex.execute(kCreateCategoryMove);
    ex.execute(QStringLiteral("INSERT INTO category_move (from_id, to_id) VALUES (?, ?)"), {from, to});
}

QCoro::Task<qint64> lastCategoryMove(SqlDatabase &db)
{
    co_return co_await lastMove(db, kCreateCategoryMove, kCategoryMoveTable);
}

QCoro::Task<std::pair<QString, qint64>> followCategoryMoves(SqlDatabase &db, QString id, qint64 after)
{
    // Categories replay the same way as cards, but through the database's statements rather than
    // one worker job, and the ids are compared as text.
    co_await db.customStatement(kCreateCategoryMove);
    const SqlRows rows =
        co_await db.customSelect(QStringLiteral("SELECT seq, from_id, to_id FROM category_move WHERE seq > ? ORDER BY seq"), after);
    qint64 last = after;
    for (const SqlRow &row : rows) {
        if (row.at(1).toOptionalText() == id)
            id = row.at(2).toOptionalText().value_or(id);
        last = row.at(0).toOptionalInt().value_or(last);
    }
    co_return std::make_pair(id, last);
}

TableSubscription listenCategoryMoves(SqlDatabase &db, std::function<void()> moved)
{
    return db.connection()->updates().listen({kCategoryMoveTable}, [moved = std::move(moved)](const QSet<QString> &) { moved(); });
}

struct MoveFollower::State {
    std::shared_ptr<SqlDatabase> db;
    Kind kind = Kind::card;
    Current current;
    Moved moved;
    // Highest seq already handled; only moves above it are read.
    qint64 seen = 0;
    TableSubscription moves;
    bool listening = false;
    // One reading at a time; a notice meanwhile reads again after it.
    bool reading = false;
    bool again = false;
};

std::shared_ptr<SqlDatabase> MoveFollower::database() const
{
    // Null until listening has begun.
    return _state && _state->listening ? _state->db : nullptr;
}

qint64 MoveFollower::seen() const
{
    return _state ? _state->seen : 0;
}

QCoro::Task<void> MoveFollower::start(std::shared_ptr<SqlDatabase> db, Kind kind, Current current, Moved moved)
{
    auto state = std::make_shared<State>();
    state->db = db;
    state->kind = kind;
    state->current = std::move(current);
    state->moved = std::move(moved);
    // This replaces any earlier state. An earlier follow holds its state only weakly and ends at
    // its next lock once that state is gone.
    _state = state;
    // Nothing of the follower is touched after an await but through this: it may be gone.
    const std::weak_ptr<State> weak = state;
    // The strong reference is dropped before the await, so a destroyed follower frees its state
    // and its subscription.
    state.reset();
    qint64 seen = 0;
    try {
        seen = co_await (kind == Kind::card ? lastCardMove(*db) : lastCategoryMove(*db));
    } catch (...) {
        // A database that fails here fails the screen's own reads too; nothing to follow.
        co_return;
    }
    state = weak.lock();
    if (!state)
        co_return;
    state->seen = seen;
    // Each notice starts a detached follow; the reading flag merges overlapping ones.
    const auto notice = [weak] { startDetached(follow(weak)); };
    state->moves = kind == Kind::card ? listenCardMoves(*db, notice) : listenCategoryMoves(*db, notice);
    state->listening = true;
    state.reset();
    // A move recorded while the last one was read.
    startDetached(follow(weak));
}

QCoro::Task<void> MoveFollower::follow(std::weak_ptr<State> weak)
{
    auto state = weak.lock();
    if (!state)
        co_return;
    // A follow that arrives while another is reading only sets `again`, and the running loop makes
    // one more pass.
    if (state->reading) {
        state->again = true;
        co_return;
    }
    state->reading = true;
    do {
        state->again = false;
        // The held id is taken before the read and checked again afterwards.
        const std::optional<QString> held = state->current ? state->current() : std::nullopt;
        const std::shared_ptr<SqlDatabase> db = state->db;
        const Kind kind = state->kind;
        const qint64 seen = state->seen;
        // No strong reference is held across the await.
        state.reset();
        QString to;
        qint64 last = seen;
        std::exception_ptr failed;
        try {
            if (kind == Kind::card) {
                const CardMoves moves = co_await cardMovesAfter(*db, seen);
                last = moves.last;
                if (held)
                    to = QString::number(moves.follow(held->toLongLong()));
            } else {
                std::tie(to, last) = co_await followCategoryMoves(*db, held.value_or(QString()), seen);
            }
        } catch (...) {
            failed = std::current_exception();
        }
        state = weak.lock();
        // On failure the flag is cleared so the next notice can read, and the error leaves the
        // detached task.
        if (failed) {
            // The next notice reads again.
            if (state)
                state->reading = false;
            std::rethrow_exception(failed);
        }
        if (!state)
            co_return;
        // Taking the maximum means seen never goes back, even if a slower read finishes late.
        state->seen = std::max(state->seen, last);
        // The screen may hold another id by now (the learner chose another category).
        if (held && !held->isEmpty() && to != *held && state->current && state->current() == held)
            state->moved(to);
        state = weak.lock();
    } while (state && state->again);
    if (state)
        state->reading = false;
}

} // namespace tolva
