/*
 * Tests the triggers that log writes to synchronised tables in new_elem. Each test opens its own
 * database. log() reads the table name and id of every log row in insertion order. The first test
 * checks which statements on which tables add rows. The second checks that running the creation
 * again leaves the log alone and sends no table notice.
 */
#include "features/course_database/sync_tracking.h"
#include "features/course_database/app_database.h"
#include "features/course_database/db_test_support.h"

using namespace tolva;
using namespace tolva::test;

namespace {

// Each test gets a freshly opened database. log() orders by rowid so entries come back in the
// order the triggers wrote them.
class SyncTrackingTest : public DbTest {
protected:
    void SetUp() override { db = openDb(); }
    std::vector<std::pair<QString, QString>> log()
    {
        std::vector<std::pair<QString, QString>> out;
        for (const auto &r : select(*db, "SELECT table_name, id FROM new_elem ORDER BY rowid"))
            out.emplace_back(r.textValue("table_name"), r.textValue("id"));
        return out;
    }
    AppDatabasePtr db;
};

using Log = std::vector<std::pair<QString, QString>>;

} // namespace

// An insert and two updates of card_stat give three entries. The update triggers fire for every
// updated row, even when no value changes.
TEST_F(SyncTrackingTest, InsertsAndUpdatesOfTheSynchronisedTablesAreLogged)
{
    const QString insertStat = "INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, "
                               "previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, "
                               "averageDuration, nbOK, nbKO, tState) VALUES (7, 0, 0, 0, 0, 0, 0, 2.5, 2.5, 0, 0, 0, 0, 0, 0, 0, -11)";
    exec(*db, insertStat);
    exec(*db, "UPDATE card_stat SET tState = 0 WHERE card_id = 7");
    exec(*db, "UPDATE card_stat SET tState = 0 WHERE card_id = 7"); // same values: still logged
    EXPECT_EQ(log(), (Log{{"card_stat", "7"}, {"card_stat", "7"}, {"card_stat", "7"}}));
    // card_id is an integer, but the logged id is stored as text.
    EXPECT_EQ(select(*db, "SELECT typeof(id) AS t FROM new_elem LIMIT 1").at(0).textValue("t"), "text");
    exec(*db, "DELETE FROM new_elem");

    exec(*db, "INSERT INTO variable (name, value) VALUES ('Level', '1')");
    exec(*db, "DELETE FROM new_elem");
    // INSERT OR IGNORE on an existing name inserts no row, so no trigger fires and the log stays
    // empty.
    exec(*db, "INSERT OR IGNORE INTO variable (name, value) VALUES ('Level', '2')");
    EXPECT_EQ(log(), Log{});
    exec(*db, "UPDATE variable SET value = '2' WHERE name = 'Level'");
    // An update that matches no row logs nothing. Only the "Level" update is logged.
    exec(*db, "UPDATE variable SET value = '2' WHERE name = 'Nothing'");
    EXPECT_EQ(log(), (Log{{"variable", "Level"}}));
    exec(*db, "DELETE FROM new_elem");

    const auto id = exec(*db, "INSERT INTO user_card (en) VALUES ('a')").lastInsertRowId;
    // The expected log holds two user_card entries, one for the insert and one for the REPLACE.
    // The DELETE that follows adds none.
    exec(*db, "INSERT OR REPLACE INTO user_card (id, en) VALUES (?, 'b')", {id});
    exec(*db, "DELETE FROM user_card WHERE id = ?", {id});
    exec(*db, "INSERT INTO user_category (name) VALUES ('mine')");
    exec(*db, "INSERT INTO user_variable (name, value, last_modified_date) VALUES ('u', '1', 5)");
    exec(*db, "INSERT INTO stat (name, value) VALUES ('s', '1')");
    const QString idText = QString::number(id);
    // stat ids are assigned by the database, so the expected id is read back instead of assumed.
    const QString statId = QString::number(select(*db, "SELECT max(id) AS m FROM stat").at(0).intValue("m"));
    EXPECT_EQ(log(), (Log{{"user_card", idText}, {"user_card", idText}, {"user_category", "1"}, {"user_variable", "u"}, {"stat", statId}}));
    exec(*db, "DELETE FROM new_elem");

    // Content tables and device-local settings are not logged.
    exec(*db, "INSERT INTO card (id) VALUES (1)");
    exec(*db, "INSERT INTO category (id) VALUES ('c')");
    exec(*db, "INSERT INTO local_param (name, value) VALUES ('k', 'v')");
    EXPECT_EQ(log(), Log{});
}

// The existing log row and the subscriber are set up before the second creation. That way a
// changed log or a notice would show.
TEST_F(SyncTrackingTest, CreatingTheLogAgainChangesNothingAndAnnouncesNothing)
{
    exec(*db, "INSERT INTO variable (name, value) VALUES ('Level', '1')");
    NoticeRecorder notices(*db);
    awaitTask(createSyncTracking(*db));
    processEvents();
    EXPECT_TRUE(notices.notices.empty());
    EXPECT_EQ(log(), (Log{{"variable", "Level"}}));
    // The fourteen statements use IF NOT EXISTS, as the sample update trigger shows, so running
    // them again is a no-op.
    EXPECT_EQ(syncTrackingStatements().size(), 14);
    EXPECT_EQ(syncTrackingStatements().at(2),
              "CREATE TRIGGER IF NOT EXISTS update_card_stat AFTER UPDATE ON card_stat BEGIN INSERT INTO new_elem (table_name, id) VALUES ('card_stat', new.card_id); END;");
}
