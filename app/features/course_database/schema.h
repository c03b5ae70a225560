#pragma once

// The tables, indexes and other schema objects of a course database, and the insert value
// sets of the tables that the application inserts into.

#include "core/database/table_info.h"

#include <QStringList>

#include <vector>

namespace tolva {

inline constexpr int kSchemaVersion = 1;

namespace schema {
const TableInfo &cards();
const TableInfo &cardStats();
const TableInfo &categories();
const TableInfo &userCards();
const TableInfo &userCategories();
const TableInfo &stats();
const TableInfo &variables();
const TableInfo &userVariables();

const IndexInfo &indexCardLevel();
const IndexInfo &indexCardStatLink();
const IndexInfo &indexCardCategory();
const IndexInfo &indexCardTags();
const IndexInfo &indexCardStatReview();
const IndexInfo &indexCategoryFather();

// The eight tables then the six indexes, in creation order.
const std::vector<SchemaEntity> &allSchemaEntities();
const std::vector<const TableInfo *> &allTables();

extern const QString kUnifiedCategoryViewStatement;
extern const QString kLocalParamStatement;
extern const QString kSyncInfoStatement;
// Indexes of the learning queries, created by the repair when absent (so files made before
// them get them at their next opening): the cards to learn and the cards not to learn by
// state and first view, and the learnt cards by due time (a partial index, used by queries
// whose condition holds "card_stat.tState >= 0"); the cards known and the cards in long-term
// memory, the home's figures, by partial indexes that hold them alone (their counts then read
// a small index, not every state row).
extern const QStringList kLearningIndexStatements;
// The cards whose texts the repair of the learner's cards reads at every start (texts that may
// hold percent escapes), and a partial index of exactly these rows: the repair then reads them
// alone, not every card of the course. The index's condition is the query's, word for word, or
// SQLite would not use it.
extern const QString kPercentTextCondition;
extern const QString kPercentTextIndexStatement;
// Points every card that has a state row at it again (after an import, or at a start).
extern const QString kRelinkCardStatsStatement;
// One row when a card that has a state row does not point at it: the relink then has work. It
// reads two indexes (the state rows' card ids, the cards' links with their ids), never the
// cards' rows, which would bring the whole course into memory at every start.
extern const QString kUnlinkedCardStatStatement;
// The same two for the learner's own cards alone, whose rows are written again at every start.
extern const QString kUnlinkedUserCardStatement;
extern const QString kRelinkUserCardsStatement;
} // namespace schema

// The id of the marker row of user_card: the learner's cards and categories are above it.
inline constexpr qint64 kUserIdBase = 90000000;

struct CardsCompanion : Companion {
    CardsCompanion()
        : Companion(schema::cards())
    {
    }
};
struct CategoriesCompanion : Companion {
    CategoriesCompanion()
        : Companion(schema::categories())
    {
    }
};
struct UserCardsCompanion : Companion {
    UserCardsCompanion()
        : Companion(schema::userCards())
    {
    }
};
struct StatsCompanion : Companion {
    StatsCompanion()
        : Companion(schema::stats())
    {
    }
};
struct VariablesCompanion : Companion {
    VariablesCompanion()
        : Companion(schema::variables())
    {
    }
    // A name and a value; the type stays absent.
    static VariablesCompanion insert(const QString &name, const QString &value)
    {
        VariablesCompanion c;
        c.set(QStringLiteral("name"), name).set(QStringLiteral("value"), value);
        return c;
    }
};

} // namespace tolva
