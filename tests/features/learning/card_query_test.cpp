/*
 * Tests CardQuery, which turns a CardQuerySpec into one SQL statement with bound arguments and
 * runs it on the learning database. It decodes each row into a card, its stat record when usable,
 * and the flags read from the stat columns. StatementTexts compares the exact SQL and argument
 * list for several specs, and JsTruthy pins the truthiness rule on single values. The database
 * tests fill tables through the LearningDbTest helpers addCards and addStats, then block on the
 * returned task with wait. The spec helper builds specs from positional arguments.
 */
#include "features/learning/card_query.h"

#include "features/learning_screens/learning_db_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tolva;
using namespace tolva::test;

namespace {

// Positional builder for a spec: orderBy, limit, offset and args stay empty unless given, so each
// case states only what it exercises.
CardQuerySpec spec(StatPresence presence, std::vector<CardFilter> filters, QString where, std::optional<QString> orderBy = {},
                   std::optional<qint64> limit = {}, std::optional<qint64> offset = {}, SqlArgs args = {})
{
    CardQuerySpec s;
    s.presence = presence;
    s.filters = std::move(filters);
    s.where = std::move(where);
    s.orderBy = std::move(orderBy);
    s.limit = limit;
    s.offset = offset;
    s.args = std::move(args);
    return s;
}

// Reduces rows to their card ids in result order, so ordering can be asserted by comparing whole
// vectors.
std::vector<qint64> rowIds(const std::vector<CardWithStat> &rows)
{
    std::vector<qint64> out;
    for (const auto &r : rows)
        out.push_back(r.card.id);
    return out;
}

} // namespace

TEST(CardQueryTest, StatementTexts)
{
    struct Case {
        const char *name;
        CardQuerySpec spec;
        QString sql;
        SqlArgs args;
    };
    // The expected text shows the level correction wrapping card in a subquery that adds
    // coalesce(lvlSpeak, level) as corrected_level. The two filters appear in the order listed.
    // The where argument 2 is bound before the limit 5, giving {2, 5}.
    CardQuerySpec levelled = spec(StatPresence::absent, {CardFilter::notBonus, CardFilter::notUserDelimiter},
                                  QStringLiteral("card.corrected_level >= ?"), QStringLiteral("card.id ASC"), 5, {}, {2});
    levelled.levelCorrection = LevelCorrection{QStringLiteral("speak"), 2};
    const Case cases[] = {
        {"cards to learn",
         spec(StatPresence::present, {CardFilter::excludePages}, QStringLiteral("card_stat.tState = -11"),
              QStringLiteral("card_stat.firstViewTime DESC, card.level ASC"), 30, 0),
         QStringLiteral("SELECT * FROM card LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id WHERE card_stat.card_id IS NOT NULL "
                        "AND (card.typeCard is null or (card.typeCard <> 'PAGE' and card.typeCard <> 'PAGE_GEN')) AND "
                        "(card_stat.tState = -11) ORDER BY card_stat.firstViewTime DESC, card.level ASC LIMIT ? OFFSET ?"),
         {30, 0}},
        {"one condition only", spec(StatPresence::any, {}, QStringLiteral("card.id = ?"), {}, {}, {}, {7}),
         QStringLiteral("SELECT * FROM card LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id WHERE (card.id = ?)"),
         {7}},
        {"an offset without a limit is dropped", spec(StatPresence::any, {}, QStringLiteral("1"), {}, {}, 40),
         QStringLiteral("SELECT * FROM card LEFT OUTER JOIN card_stat ON card.id = card_stat.card_id WHERE (1)"),
         {}},
        {"corrected levels, filters in order, arguments before the limit", levelled,
         QStringLiteral("SELECT * FROM (SELECT *, coalesce(lvlSpeak, level) AS corrected_level FROM card) card LEFT OUTER JOIN card_stat "
                        "ON card.id = card_stat.card_id WHERE card_stat.card_id IS NULL AND (card.tags IS NULL OR (NOT ((',' || card.tags "
                        "|| ',') LIKE '%,' || 'mem' || ',%') AND NOT ((',' || card.tags || ',') LIKE '%,' || 'mature' || ',%'))) "
                        "AND card.id <> 90000000 AND (card.corrected_level >= ?) ORDER BY card.id ASC LIMIT ?"),
         {2, 5}},
    };
    // The case name is traced so that a failure points at its case. SQL text and arguments are
    // checked separately, because the same text with arguments in another order binds wrong
    // values.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const SqlStatement s = CardQuery::statement(k.spec);
        EXPECT_EQ(s.sql, k.sql);
        EXPECT_EQ(s.args, k.args);
    }
}

// Numbers are truthy unless zero, and NaN counts as truthy here. Any non-empty string is truthy,
// even "0". A null string and a null value are falsy.
TEST(CardQueryTest, JsTruthy)
{
    const std::vector<std::pair<SqlValue, bool>> cases = {
        {SqlValue(1), true},
        {SqlValue(1.0), true},
        {SqlValue(QStringLiteral("1")), true},
        {SqlValue(QStringLiteral("0")), true},
        {SqlValue(std::numeric_limits<double>::quiet_NaN()), true},
        {SqlValue(0), false},
        {SqlValue(0.0), false},
        {SqlValue(QString()), false},
        {SqlValue(), false},
    };
    for (const auto &[value, truthy] : cases)
        EXPECT_EQ(CardQuery::jsTruthy(value), truthy) << value.debugText().toStdString();
}

class CardQueryDbTest : public LearningDbTest {};

// Card 1 has no stat row, card 2 a normal one, and card 3 a row with eFactor 0 and a null
// favourite.
TEST_F(CardQueryDbTest, DecodesCardsWithAndWithoutState)
{
    addCards({card(1), card(2), card(3)});
    addStats({stat(2, 1).due(1000).favourite(1), stat(3, -11).favourite(std::nullopt).eFactor(0)});

    CardQuery query(db);
    const auto rows = wait(query.run(spec(StatPresence::any, {}, QStringLiteral("1"), QStringLiteral("card.id"))));
    ASSERT_EQ(rowIds(rows), (std::vector<qint64>{1, 2, 3}));

    // A card without a stat row gets a null stat, hasStat false, favourite false and no tState.
    EXPECT_EQ(rows[0].stat, nullptr);
    EXPECT_FALSE(rows[0].hasStat);
    EXPECT_FALSE(rows[0].favourite);
    EXPECT_FALSE(rows[0].tState.has_value());
    EXPECT_EQ(rows[0].card.original, QStringLiteral("word"));

    ASSERT_NE(rows[1].stat, nullptr);
    EXPECT_TRUE(rows[1].hasStat);
    EXPECT_TRUE(rows[1].favourite);
    EXPECT_EQ(rows[1].tState, 1);
    EXPECT_EQ(rows[1].stat->due, 1000);
    EXPECT_EQ(rows[1].stat->interval, 3);
    EXPECT_EQ(rows[1].stat->reponseNb, 2);
    // The card's card_stat_id is read back as 2, the id of its stat row.
    EXPECT_EQ(rows[1].card.cardStatId, 2);

    // An eFactor of 0 makes the row unusable for the scheduler, but it still exists.
    EXPECT_EQ(rows[2].stat, nullptr);
    // hasStat and tState come from the joined columns even when the stat itself is rejected, and
    // the null favourite reads as false.
    EXPECT_TRUE(rows[2].hasStat);
    EXPECT_FALSE(rows[2].favourite);
    EXPECT_EQ(rows[2].tState, -11);
}

// fromStatRow is called directly on rows with hand-made columns, without a database.
TEST(CardQueryTest, StatRowWithOddValuesReadsAsZero)
{
    auto columns = std::make_shared<const QStringList>(
        QStringList{QStringLiteral("eFactor"), QStringLiteral("interval"), QStringLiteral("reponseNb"), QStringLiteral("tState")});
    const SqlRow text(columns, {SqlValue(QStringLiteral("2.5")), SqlValue(1.0), SqlValue(1), SqlValue(1)});
    // An eFactor stored as text "2.5" is refused outright, even though the other values are fine.
    EXPECT_FALSE(SrsCard::fromStatRow(text).has_value());

    // An integer eFactor is accepted and widened to 2.0. Text "x" as an interval reads 0, 3.9 as
    // reponseNb truncates to 3, and a null tState reads 0.
    const SqlRow odd(columns, {SqlValue(2), SqlValue(QStringLiteral("x")), SqlValue(3.9), SqlValue()});
    const auto c = SrsCard::fromStatRow(odd);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->eFactor, 2.0);
    EXPECT_EQ(c->interval, 0.0);
    EXPECT_EQ(c->reponseNb, 3);
    EXPECT_EQ(c->tState, 0);
    EXPECT_EQ(c->due, 0.0); // missing column
}

// Card 3 is a PAGE. Card 5 is tagged mem and has no level. Card 90000000 is the id the
// notUserDelimiter filter removes.
TEST_F(CardQueryDbTest, ListsOfCategoryAndCorrectedLevel)
{
    addCards({card(1).level(1).category(QStringLiteral("food")),
              card(2).level(2).category(QStringLiteral("food")).lvlSpeak(5),
              card(3).level(3).category(QStringLiteral("food")).typeCard(QStringLiteral("PAGE")),
              card(4).level(1).category(QStringLiteral("home")),
              card(5).level(std::nullopt).category(QStringLiteral("home")).tags(QStringLiteral("mem")),
              card(90000000).level(std::nullopt)});
    CardQuery query(db);

    const auto food = wait(query.run(spec(StatPresence::any, {CardFilter::excludePages}, QStringLiteral("card.category = ?"),
                                           QStringLiteral("card.id DESC"), {}, {}, {QStringLiteral("food")})));
    // The excludePages filter drops card 3, and the descending order gives 2 before 1.
    EXPECT_EQ(rowIds(food), (std::vector<qint64>{2, 1}));

    // A text that looks like SQL stays a value.
    const auto injected = wait(query.run(spec(StatPresence::any, {}, QStringLiteral("card.category = ?"), {}, {}, {},
                                               {QStringLiteral("food' OR '1'='1")})));
    // The bound text is compared literally, no category equals it, so nothing matches.
    EXPECT_TRUE(injected.empty());

    CardQuerySpec speak = spec(StatPresence::absent, {CardFilter::notBonus, CardFilter::notUserDelimiter},
                               QStringLiteral("card.corrected_level = ?"), QStringLiteral("card.id"), {}, {}, {5});
    speak.levelCorrection = LevelCorrection{QStringLiteral("speak"), 0};
    // Only card 2 has a corrected level of 5, its lvlSpeak replacing its level 2.
    EXPECT_EQ(rowIds(wait(query.run(speak))), (std::vector<qint64>{2}));

    // No stats exist, so absent keeps every card. The filters remove 5 (mem tag) and 90000000,
    // leaving 1, 2, 3 and 4; the page 3 stays, since excludePages is not asked. Offset 1 and limit
    // 2 then give 2 and 3.
    CardQuerySpec all = spec(StatPresence::absent, {CardFilter::notBonus, CardFilter::notUserDelimiter}, QStringLiteral("1"),
                             QStringLiteral("card.id"), 2, 1);
    EXPECT_EQ(rowIds(wait(query.run(all))), (std::vector<qint64>{2, 3}));
}

TEST_F(CardQueryDbTest, MalformedConditionFailsTheRun)
{
    CardQuery query(db);
    // An unknown column makes the statement fail, and the failure surfaces as an exception when
    // the run's task is awaited.
    EXPECT_ANY_THROW(wait(query.run(spec(StatPresence::any, {}, QStringLiteral("card.nope = 1")))));
}
