#pragma once

// Ids of the rows each device numbers itself: the learner's own cards (above the marker row
// 90000000, with a display row in `card` and a state row in `card_stat` under the same id), own
// categories and statistics. The range a device holds, and the free id a new or moved row takes.

#include <QString>

#include <set>

namespace tolva {

class StatementExecutor;

// Own cards are numbered above this marker row.
inline constexpr qint64 kOwnCardMarkerId = 90000000;
// The largest id a device takes or keeps in those tables: every JSON reader holds it exactly,
// an own category's list id (the marker plus its id) stays far from overflowing, and an
// AUTOINCREMENT table keeps room above it for every row made after.
inline constexpr qint64 kMaxOwnRowId = qint64(1) << 53;

// Whether a row id is one a device can hold (1 to kMaxOwnRowId).
constexpr bool ownRowIdInRange(qint64 id)
{
    return id >= 1 && id <= kMaxOwnRowId;
}

// Hands out ids free in this database for rows of `table` ("user_card", "user_category" or
// "stat"), run on the database's worker. An id is free when no row of the table holds it (for an
// own card: nor a display row or a state row, which course content in the learner's range may
// hold) and it is not in `taken` (ids another side holds, an answer's rows). The next id above
// every one held and ever handed out by the table, as AUTOINCREMENT would give; once that passes
// kMaxOwnRowId (a table an earlier release let a hostile id into), the lowest free one.
class FreeOwnIds {
public:
    FreeOwnIds(StatementExecutor &ex, QString table, std::set<qint64> taken = {});
    // Throws StateError when the table holds every id of its range.
    qint64 next();

private:
    bool usedHere(qint64 id);

    StatementExecutor &_ex;
    QString _table;
    std::set<qint64> _taken;
    qint64 _next = 0;
    bool _searching = false;
};

} // namespace tolva
