// The learning queries find their rows through the learning indexes, not by scanning the card
// or card_stat table.

#include "features/course_database/db_test_support.h"
#include "features/cards/level_correction.h"
#include "features/course_database/schema.h"
#include "features/learning/card_query.h"

#include <QRegularExpression>

using namespace tolva;
using namespace tolva::test;

namespace {

CardQuerySpec presentSpec(QString where, QString orderBy, SqlArgs args = {})
{
    CardQuerySpec spec;
    spec.presence = StatPresence::present;
    spec.filters = {CardFilter::excludePages};
    spec.where = std::move(where);
    spec.orderBy = std::move(orderBy);
    spec.limit = 50;
    spec.args = std::move(args);
    return spec;
}

class LearningIndexesTest : public DbTest {};

} // namespace

TEST_F(LearningIndexesTest, TheLearningQueriesUseTheirIndexes)
{
    auto db = openDb();
    const QString pages = cardFilterSql(CardFilter::excludePages);
    const std::vector<std::pair<SqlStatement, QString>> cases{
        // The review batch and its counter: the due learnt cards.
        {CardQuery::statement(presentSpec("card_stat.tState >= 0 AND card_stat.due < ?", "card.level ASC", {1700000000.0})),
         "index_card_stat_due"},
        {{"SELECT COUNT(*) as cnt FROM card, card_stat WHERE card.id = card_stat.card_id AND " + pages
              + " AND card_stat.tState >= 0 AND card_stat.due < ?",
          {1700000000.0}},
         "index_card_stat_due"},
        // The learnt cards by due time.
        {CardQuery::statement(presentSpec("card_stat.tState >= 0", "card_stat.due ASC")), "index_card_stat_due"},
        // The cards to learn, their counter and the cards not to learn.
        {CardQuery::statement(presentSpec("card_stat.tState = -11", "card_stat.firstViewTime DESC, card.level ASC")),
         "index_card_stat_learn"},
        {{"SELECT count(*) as cnt FROM card, card_stat WHERE card.id = card_stat.card_id AND " + pages + " AND card_stat.tState=-11",
          {}},
         "index_card_stat_learn"},
        {CardQuery::statement(presentSpec("card_stat.tState = -50", "card_stat.firstViewTime ASC")), "index_card_stat_learn"},
    };
    for (const auto &[statement, index] : cases) {
        SCOPED_TRACE(statement.sql.toStdString());
        QStringList plan;
        for (const auto &row : select(*db, "EXPLAIN QUERY PLAN " + statement.sql, statement.args))
            plan << row.textValue("detail");
        const QString text = plan.join(" | ");
        EXPECT_TRUE(text.contains("SEARCH card_stat USING INDEX " + index) || text.contains("SEARCH card_stat USING COVERING INDEX " + index)
                    || text.contains("SCAN card_stat USING INDEX " + index))
            << text.toStdString();
        EXPECT_TRUE(text.contains("SEARCH card USING INTEGER PRIMARY KEY")) << text.toStdString();
        EXPECT_FALSE(text.contains(QRegularExpression("(^|\\| )SCAN card(_stat)?( \\||$)"))) << "no table scan: " << text.toStdString();
    }
}

// What every start reads reads only the rows it is about, whatever the course's size: each
// statement goes through its partial index (whose condition must stay the statement's, word for
// word, or SQLite reads the whole table), or starts from the learner's own cards.
TEST_F(LearningIndexesTest, TheStartsReadsGoThroughTheirIndexesNotTheCourse)
{
    auto db = openDb();
    const struct {
        const char *what;
        QString sql;
        QString firstStep;
    } cases[] = {
        {"texts to repair", QStringLiteral("SELECT id, original FROM card WHERE ") + schema::kPercentTextCondition,
         QStringLiteral("INDEX index_card_percent_text")},
        {"cards known", QStringLiteral("SELECT COUNT(*) AS cnt FROM card_stat WHERE ") + learntCardSql(),
         QStringLiteral("INDEX index_card_stat_known")},
        {"cards in long-term memory",
         QStringLiteral("SELECT COUNT(*) AS cnt FROM card_stat WHERE card_stat.interval > 20 AND card_stat.tState > -1"),
         QStringLiteral("INDEX index_card_stat_mature")},
        {"learner's cards without their link", schema::kUnlinkedUserCardStatement, QStringLiteral("SCAN u")},
        {"learner's cards to link", schema::kRelinkUserCardsStatement, QStringLiteral("SEARCH card USING INTEGER PRIMARY KEY")},
    };
    for (const auto &c : cases) {
        const SqlRows plan = select(*db, QStringLiteral("EXPLAIN QUERY PLAN ") + c.sql);
        ASSERT_FALSE(plan.empty()) << c.what;
        EXPECT_TRUE(plan.front().textValue("detail").contains(c.firstStep)) << c.what << ": " << plan.front().textValue("detail").toStdString();
    }
}
