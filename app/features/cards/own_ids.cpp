/*
 * Hands out free row ids for own cards, own categories and statistics. The first call takes the
 * largest id among the table, its sqlite_sequence entry, the taken set and, for own cards, card
 * and card_stat, and counts up from one above it, never below the floor. Every id handed out joins
 * the taken set. Once the count passes kMaxOwnRowId, the object switches for good to scanning up
 * from the floor, skipping ids that are in the set or held in the database.
 */
#include "features/cards/own_ids.h"

#include "core/database/database_connection.h"
#include "core/errors.h"

#include <algorithm>

namespace tolva {

namespace {

const QString kUserCardTable = QStringLiteral("user_card");

// An empty result or a NULL, such as an empty table or a table with no sequence row, counts as 0.
qint64 largestId(StatementExecutor &ex, const QString &sql, const SqlArgs &args = {})
{
    const SqlRows rows = ex.select(sql, args);
    return rows.empty() ? 0 : rows.front().at(0).toOptionalInt().value_or(0);
}

} // namespace

FreeOwnIds::FreeOwnIds(StatementExecutor &ex, QString table, std::set<qint64> taken)
    : _ex(ex)
    , _table(std::move(table))
    , _taken(std::move(taken))
{
    // The table's name goes into statements: only ours.
    if (_table != kUserCardTable && _table != QLatin1String("user_category") && _table != QLatin1String("stat"))
        throw ArgumentError(QStringLiteral("table sans ids propres : ") + _table);
}

bool FreeOwnIds::usedHere(qint64 id)
{
    if (!_ex.select(QStringLiteral("SELECT 1 FROM ") + _table + QStringLiteral(" WHERE id = ?"), {id}).empty())
        return true;
    // For own cards an id also counts as held when a display row or a state row already uses it.
    return _table == kUserCardTable &&
           (!_ex.select(QStringLiteral("SELECT 1 FROM card WHERE id = ?"), {id}).empty() ||
            !_ex.select(QStringLiteral("SELECT 1 FROM card_stat WHERE card_id = ?"), {id}).empty());
}

qint64 FreeOwnIds::next()
{
    // Own cards start right above the marker, at 90000001; the other tables start at 1.
    const qint64 floor = _table == kUserCardTable ? kOwnCardMarkerId + 1 : 1;
    if (!_searching && _next == 0) {
        qint64 top = std::max(largestId(_ex, QStringLiteral("SELECT MAX(id) FROM ") + _table),
                              largestId(_ex, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {_table}));
        if (_table == kUserCardTable) {
            top = std::max({top, largestId(_ex, QStringLiteral("SELECT MAX(id) FROM card")),
                            largestId(_ex, QStringLiteral("SELECT MAX(card_id) FROM card_stat"))});
        }
        if (!_taken.empty())
            top = std::max(top, *_taken.rbegin());
        // Checked before adding one: a poisoned table holds the largest 64-bit id.
        _next = top >= kMaxOwnRowId ? kMaxOwnRowId + 1 : std::max(top + 1, floor);
    }
    if (!_searching && _next <= kMaxOwnRowId) {
        _taken.insert(_next);
        // Returns the current id and leaves the one after it for the next call.
        return _next++;
    }
    if (!_searching) {
        _searching = true;
        _next = floor;
    }
    // Each candidate can cost up to three queries; a later call resumes where this scan stopped.
    while (_next <= kMaxOwnRowId) {
        const qint64 id = _next++;
        if (_taken.count(id) || usedHere(id))
            continue;
        _taken.insert(id);
        return id;
    }
    throw StateError(QStringLiteral("plus d'id libre dans ") + _table);
}

} // namespace tolva
