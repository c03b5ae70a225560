#include "features/sync/own_card_move.h"

#include "core/database/database_connection.h"
#include "core/database/sql_database.h"
#include "core/log.h"

#include <nlohmann/json.hpp>

namespace tolva {

namespace {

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
        return rows.empty() ? 0 : rows.front().at(0).toOptionalInt().value_or(0);
    };
    auto reading = db.connection()->run<qint64>(0, std::move(body));
    co_return co_await reading;
}

// The resume point names the cards of the path's step it stopped at.
void remapResumePoint(StatementExecutor &ex, qint64 from, qint64 to)
{
    const SqlRows rows = ex.select(QStringLiteral("SELECT value FROM local_param WHERE name = 'learningResume'"));
    if (rows.empty())
        return;
    const QString text = rows.front().at(0).toOptionalText().value_or(QString());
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

} // namespace tolva
