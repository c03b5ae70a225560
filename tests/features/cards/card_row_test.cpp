/*
 * Checks that CardRow and CategoryRow read database rows into typed fields, refuse rows they
 * cannot convert, print and serialise in a fixed field order, and survive a round trip through
 * inserts. Each test opens a test database from DbTest and fills it with plain SQL.
 */
#include "features/cards/card_row.h"
#include "features/course_database/app_database.h"
#include "core/errors.h"
#include "features/course_database/db_test_support.h"

#include <QHash>

using namespace tolva;
using namespace tolva::test;

class CardRowTest : public DbTest {};

TEST_F(CardRowTest, ReadsACardFromItsColumns)
{
    auto db = openDb();
    // The level is stored as text and lvlSpeak as a real, to check how both are converted.
    exec(*db, "INSERT INTO card (id, original, level, row, tags, lvlSpeak) VALUES (12, 'dog', '2', 3, 'a,b', 2.9)");
    const SqlRows rows = select(*db, "SELECT * FROM card");
    ASSERT_EQ(rows.size(), 1u);
    const CardRow card = CardRow::fromRow(rows.at(0));
    EXPECT_EQ(card.id, 12);
    EXPECT_EQ(card.original, "dog");
    // The text '2' becomes 2, and 2.9 becomes 2 because reals are cut toward zero.
    EXPECT_EQ(card.level, 2) << "text holding an integer reads as the integer";
    EXPECT_EQ(card.rowIndex, 3);
    EXPECT_EQ(card.lvlSpeak, 2) << "reals are truncated toward zero";
    EXPECT_FALSE(card.cardStatId.has_value());
    // An absent optional prints as "null", and fields print in column order.
    EXPECT_TRUE(card.toString().startsWith("CardRow(id: 12, cardStatId: null, original: dog, txtOriginal: null,"));
    EXPECT_EQ(card.toJson()["rowIndex"], 3);
    // The JSON object keeps field order, with id first.
    EXPECT_EQ(card.toJson().begin().key(), "id");

    // Columns for inserts give back the same card.
    CardsCompanion values;
    // toColumns gives column and value pairs that fill a companion for insert; the reread card
    // must equal the original and hash the same.
    for (const auto &[column, value] : card.toColumns())
        values.set(column, value);
    exec(*db, "DELETE FROM card");
    awaitTask(db->insert(values));
    const CardRow again = CardRow::fromRow(select(*db, "SELECT * FROM card").at(0));
    EXPECT_EQ(again, card);
    EXPECT_EQ(qHash(again), qHash(card));
    CardRow other = card;
    other.level = 3;
    EXPECT_NE(other, card);
}

TEST_F(CardRowTest, ARowThatCannotBeACardFails)
{
    auto db = openDb();
    exec(*db, "INSERT INTO card (id, level) VALUES (2, 'two')");
    EXPECT_THROW(CardRow::fromRow(select(*db, "SELECT * FROM card").at(0)), FormatError);
    // A NULL id is refused, and so is non-numeric text for the level.
    EXPECT_THROW(CardRow::fromRow(select(*db, "SELECT NULL AS id").at(0)), FormatError);
    // A row without an id column is refused as well.
    EXPECT_THROW(CardRow::fromRow(select(*db, "SELECT 'x' AS original").at(0)), FormatError);
}

// The unified view exposes a user category under the id "90000005" for table id 5, with empty
// strings for missing text and zero children.
TEST_F(CardRowTest, CategoriesComeFromTheTableOrTheView)
{
    auto db = openDb();
    exec(*db, "INSERT INTO user_category (id, name, priority) VALUES (5, 'Mine', 1)");
    const auto rows = CategoryRow::fromRows(select(*db, "SELECT * FROM unified_category_view"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "90000005");
    EXPECT_EQ(rows[0].name, "Mine");
    EXPECT_EQ(rows[0].description, "");
    EXPECT_EQ(rows[0].childCount, 0);
    EXPECT_FALSE(rows[0].fatherCatId.has_value());
    EXPECT_EQ(rows[0].toString(), "CategoryRow(id: 90000005, name: Mine, description: , type: , fatherCatId: null, image: , priority: 1, childCount: 0)");
    EXPECT_THROW(CategoryRow::fromRows(select(*db, "SELECT NULL AS id")), FormatError);
}
