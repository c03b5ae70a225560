#pragma once

// An own card (or category) that an exchange moved to a free id (the account had another card under its id):
// everything that names the card follows it. The exchange remaps the card's own rows; this file
// remaps the rest (the resume point of the learning path; the search copy follows through its
// triggers) and records the move in card_move, whose table notice, delivered once the exchange
// committed, tells the open screens (card form, learning session, card page) to follow the card
// so that a later edit or answer goes to the moved card, never to the account's card that now
// holds the old id.

#include "core/database/table_updates.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tolva {

class SqlDatabase;
class StatementExecutor;

inline const QString kCardMoveTable = QStringLiteral("card_move");

// Worker thread, inside the exchange's transaction (rolled back with it).
void followOwnCardMove(StatementExecutor &ex, qint64 from, qint64 to);

// The last move recorded (0 when none): a screen that opens a card takes it, so that only the
// moves made after it concern its id (an id can be moved away and then taken by the account's card).
QCoro::Task<qint64> lastCardMove(SqlDatabase &db);
// `id` after the moves recorded after `after` (the same id when none moved it), and the last move.
QCoro::Task<std::pair<qint64, qint64>> followCardMoves(SqlDatabase &db, qint64 id, qint64 after);

struct CardMoves {
    std::vector<std::pair<qint64, qint64>> moves; // from, to; in the order they were made
    qint64 last = 0;
    // `id` after these moves.
    qint64 follow(qint64 id) const;
};
// The moves recorded after `after`.
QCoro::Task<CardMoves> cardMovesAfter(SqlDatabase &db, qint64 after);
// The same on the worker thread, inside a job that does more.
CardMoves cardMovesAfterOn(StatementExecutor &ex, qint64 after);

// UI thread: calls `moved` after each exchange that moved cards of `db`.
TableSubscription listenCardMoves(SqlDatabase &db, std::function<void()> moved);

// The same for an own category, named as the category lists name it (the marker plus its own
// id): a card form that chose it files the card under the moved category.
inline const QString kCategoryMoveTable = QStringLiteral("category_move");
void followOwnCategoryMove(StatementExecutor &ex, const QString &from, const QString &to);
QCoro::Task<qint64> lastCategoryMove(SqlDatabase &db);
// `id` after the category moves recorded after `after`, and the last move.
QCoro::Task<std::pair<QString, qint64>> followCategoryMoves(SqlDatabase &db, QString id, qint64 after);
TableSubscription listenCategoryMoves(SqlDatabase &db, std::function<void()> moved);

// What an open screen uses to keep the id it holds (an own card's, or an own category's as the
// lists name it) in step with the moves that exchanges record. `start` takes the last move, then
// listens: after each later move of the id that `current` names at that time, `moved` gets the
// new id. Both are called on the UI thread while the follower exists; dropping it stops them.
class MoveFollower {
public:
    enum class Kind { card, category };
    using Current = std::function<std::optional<QString>()>;
    using Moved = std::function<void(const QString &to)>;

    // Returns once the last move is taken: a row read after that is followed from then on.
    QCoro::Task<void> start(std::shared_ptr<SqlDatabase> db, Kind kind, Current current, Moved moved);
    // Follows no more.
    void stop() { _state.reset(); }
    // For a write that must count a move not told yet: the database (null before `start` took
    // the last move) and the last move taken into account.
    std::shared_ptr<SqlDatabase> database() const;
    qint64 seen() const;

private:
    struct State;
    static QCoro::Task<void> follow(std::weak_ptr<State> weak);
    std::shared_ptr<State> _state;
};

} // namespace tolva
