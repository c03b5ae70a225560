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

} // namespace tolva
