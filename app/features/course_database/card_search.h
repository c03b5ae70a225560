#pragma once

// The folded copy of the searched card texts and its trigram index.
//
// card_search holds tolva_fold(original) and tolva_fold(translation) per card id, and
// card_search_index (FTS5, trigram, over card_search) finds the cards that may hold a piece of
// a query without reading every card. Triggers on card list the ids whose texts changed in
// card_search_pending, whoever writes (import, the learner's cards, synchronisation, another
// program): plain SQL, so that they work on any connection. refreshCardSearch folds the
// listed cards; the writers call it after their writes and the search calls it before reading.

#include <QStringList>

namespace tolva {

class StatementExecutor;

namespace schema {
// Tables and triggers, all "IF NOT EXISTS"; run by the repair at every opening.
extern const QStringList kCardSearchStatements;
// Lists every card for folding: the repair runs it when it has just created card_search.
extern const QString kCardSearchFillStatement;
} // namespace schema

// Brings card_search and its index up to date with the cards listed as changed. A statement
// that finds nothing to do when none is listed; runs inside a savepoint. Worker thread.
void refreshCardSearch(StatementExecutor &ex);

} // namespace tolva
