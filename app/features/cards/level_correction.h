#pragma once

// SQL pieces over the card table shared by the card queries and the per-level lists.

#include <QString>

#include <optional>

namespace tolva {

// The card's effective level for the learner's objective ("speak", "study", "exam", other).
QString correctedLevelSql(const std::optional<QString> &objective, int learnerLevel);

// The condition (to be joined with AND) that keeps the cards counted per level: not the
// wizard cards, not the bonus cards tagged mem or mature, not the lesson pages PAGE and
// PAGE_GEN.
QString levelCardCountWhere();

// The one definition of a learnt card for every count that the learner reads (known cards, per
// level, per theme, per pack): a card_stat row under review, or answered at least once. A
// condition over `card_stat` in parentheses; a card without a row (outer join) is not learnt.
QString learntCardSql();

} // namespace tolva
