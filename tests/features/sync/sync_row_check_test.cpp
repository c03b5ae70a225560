// The rows of an answer are checked before anything is written: a bad row is left out and
// logged, the rest applies, and no database error reaches the learner; ids outside what a device
// holds are refused where they enter, and a row moved away from a taken id stays in range.

#include "core/clock.h"
#include "core/log.h"
#include "features/cards/own_ids.h"
#include "features/sync/sync_engine.h"
#include "features/sync/sync_row_check.h"
#include "features/user_cards_screens/user_cards_repository.h"
#include "support/course_db.h"
#include "support/local_sync_server.h"
#include "support/moving_account.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;
using Json = nlohmann::ordered_json;

namespace {

const QString kRowsEmail = QStringLiteral("rows@example.com");
const QString kRowsPassword = QStringLiteral("pw");

TEST(SyncRowCheck, EachValueMeetsItsColumnBeforeItIsWritten)
{
    const Json state = {{"card_id", 3}, {"interval", 2.5}, {"due", 1778500000}, {"isDue", 0}, {"reponseNb", 1}, {"tState", 1}};
    const auto with = [](Json row, const char *column, Json value) {
        row[column] = std::move(value);
        return row;
    };
    struct Case {
        const char *name;
        QString table;
        Json row;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"a state as a device writes it", "card_stat", state, false},
        {"a flag given as a boolean", "card_stat", with(state, "isDue", true), false},
        {"a number given as a numeric text", "card_stat", with(state, "interval", " 2.5 "), false},
        {"a flag outside its CHECK", "card_stat", with(state, "isDue", 5), true},
        {"text in a numeric column", "card_stat", with(state, "due", "soon"), true},
        {"NULL in a NOT NULL column", "card_stat", with(state, "reponseNb", nullptr), true},
        {"a list in a column", "card_stat", with(state, "nbOK", Json::array({1})), true},
        {"a due date no clock reads", "card_stat", with(state, "due", 1e300), true},
        {"an integer beyond 64 bits", "card_stat", with(state, "nbOK", Json(18446744073709551615ull)), true},
        {"a favourite of a new row is read as set or not", "card_stat", with(state, "favourite", "yes"), false},
        {"a column the table lacks is never written", "card_stat", with(state, "colour", Json::object()), false},
        {"a row without its key", "card_stat", Json{{"interval", 1}}, true},
        {"the largest 64-bit id", "user_card", Json{{"id", 9223372036854775807ll}, {"en", "x"}}, true},
        {"an id beyond 64 bits", "user_card", Json{{"id", Json(18446744073709551615ull)}, {"en", "x"}}, true},
        {"id 0", "user_category", Json{{"id", 0}, {"name", "x"}}, true},
        {"id -1", "stat", Json{{"id", -1}, {"name", "nbCardKnown"}, {"date", 1}, {"value", "1"}}, true},
        {"an id given as a text", "user_card", Json{{"id", "90000003"}, {"en", "x"}}, false},
        {"an id that is no integer", "user_card", Json{{"id", "9x"}, {"en", "x"}}, true},
        {"the largest id a device holds", "user_category", Json{{"id", kMaxOwnRowId}, {"name", "x"}}, false},
        {"a statistic dated in words", "stat", Json{{"id", 4}, {"name", "nbCardReviewed"}, {"date", "yesterday"}, {"value", "3"}}, true},
        {"a statistic whose figure is a word", "stat", Json{{"id", 4}, {"name", "nbCardReviewed"}, {"date", 1778500000000}, {"value", "three"}}, true},
        {"a statistic as a device writes it", "stat", Json{{"id", 4}, {"name", "nbCardReviewed"}, {"date", 1778500000000}, {"value", "3"}}, false},
        {"a first run in words", "variable", Json{{"name", "FirstRunTime"}, {"value", "last spring"}}, true},
        {"a total in words", "variable", Json{{"name", "TotalAppTime"}, {"value", "long"}}, true},
        {"another variable in words", "variable", Json{{"name", "learningObjective"}, {"value", "travel"}}, false},
        {"a NUL character in a text", "variable", Json{{"name", "learningObjective"}, {"value", std::string("tra\0vel", 7)}}, true},
        {"a NUL character in a key", "user_variable", Json{{"name", std::string("g\0", 2)}, {"value", "x"}, {"last_modified_date", 1}}, true},
        {"NULL in a variable's value", "user_variable", Json{{"name", "goal"}, {"value", nullptr}}, true},
    };
    for (const Case &c : cases) {
        const auto fault = sync_row_check::rowFault(c.table, c.row);
        EXPECT_EQ(fault.has_value(), c.refused) << c.name << ": " << fault.value_or(QString()).toStdString();
    }
}

class SyncRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.setWallClock([] { return Clock::instance().nowMs(); });
        server.addAccount(kRowsEmail, kRowsPassword, QStringLiteral("u-3"));
        course.exec(QStringLiteral("INSERT INTO card (id, original) VALUES (1, 'house'), (2, 'tree')"));
    }
    SyncResult sync()
    {
        auto handle = std::make_shared<SqlDatabase>(course.db->connection());
        return await(runSync(handle, std::nullopt, kRowsEmail, kRowsPassword, 30000, server.url(), false, syncTestInfo(kRowsEmail), {}));
    }
    CourseDb course;
    LocalSyncServer server;
};

// One bad row of each kind, in every table, among good rows: the exchange ends well, the good
// rows are written, each bad one is logged and left out, and the next exchange too ends well
// (before, every exchange rolled back with a database error while the server kept the row).
TEST_F(SyncRowsTest, ABadRowIsLeftOutAndTheRestApplies)
{
    ASSERT_TRUE(sync().ok);
    const Json goodState = {{"card_id", 1}, {"firstViewTime", 1778000000}, {"previousInterval", 0}, {"interval", 1},
                            {"previousDue", 0}, {"due", 1778086400}, {"isDue", 0}, {"previousEFactor", 2.5}, {"eFactor", 2.5},
                            {"reponseNb", 1}, {"successiveRep", 1}, {"thinkingDuration", 0}, {"totalDuration", 0},
                            {"averageDuration", 0}, {"nbOK", 1}, {"nbKO", 0}, {"tState", 1}};
    Json dueFive = goodState;
    dueFive["card_id"] = 2;
    dueFive["isDue"] = 5;
    Json dueInWords = goodState;
    dueInWords["card_id"] = 2;
    dueInWords["due"] = "tomorrow";
    server.queue({.extraRows = {
                      {"card_stat", {goodState, dueFive, dueInWords}},
                      {"stat",
                       {{{"id", 40}, {"name", "nbCardReviewed"}, {"date", 1778000000000}, {"value", "2"}},
                        {{"id", 41}, {"name", "nbCardReviewed"}, {"date", "yesterday"}, {"value", "2"}},
                        {{"id", Json(18446744073709551615ull)}, {"name", "nbCardReviewed"}, {"date", 1778000000000}, {"value", "2"}}}},
                      {"user_card",
                       {{{"id", 90000005}, {"en", "dog"}, {"fr", "le chien"}, {"category", "userCat_800"}, {"level", 1}},
                        {{"id", 9223372036854775807ll}, {"en", "cat"}, {"fr", "le chat"}}}},
                      {"user_category", {{{"id", 9223372036854775807ll}, {"name", "far"}}, {{"id", 3}, {"name", "near"}}}},
                      {"variable", {{{"name", "learningObjective"}, {"value", nullptr}}, {{"name", "Level"}, {"value", "4"}}}},
                      {"user_variable", {{{"name", "goal"}, {"value", std::string("a\0b", 3)}, {"last_modified_date", 1}}}},
                  }});
    LogCapture logs;
    const SyncResult result = sync();
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(course.select(QStringLiteral("SELECT reponseNb FROM card_stat WHERE card_id = 1")).at(0).intValue("reponseNb"), 1);
    EXPECT_EQ(course.count("card_stat"), 1);
    EXPECT_EQ(course.select(QStringLiteral("SELECT COUNT(*) AS n FROM stat WHERE id = 40")).at(0).intValue("n"), 1);
    EXPECT_EQ(course.select(QStringLiteral("SELECT COUNT(*) AS n FROM stat WHERE id = 41 OR typeof(date) <> 'real' AND typeof(date) <> 'integer'"))
                  .at(0)
                  .intValue("n"),
              0);
    EXPECT_EQ(course.select(QStringLiteral("SELECT en FROM user_card WHERE id > 90000000")).size(), 1u);
    EXPECT_EQ(course.select(QStringLiteral("SELECT name FROM user_category")).size(), 1u);
    EXPECT_EQ(course.select(QStringLiteral("SELECT value FROM variable WHERE name = 'Level'")).at(0).textValue("value"), QStringLiteral("4"));
    EXPECT_TRUE(course.select(QStringLiteral("SELECT 1 FROM user_variable WHERE name = 'goal'")).empty());
    int refusals = 0;
    for (const LogRecord &r : logs.withTag(QStringLiteral("sync")))
        refusals += r.message.startsWith(QStringLiteral("syncNow : ligne refusée")) ? 1 : 0;
    EXPECT_EQ(refusals, 8);
    EXPECT_TRUE(logs.contains(QStringLiteral("sync"), QStringLiteral("syncNow : ligne refusée (card_stat card_id=2) : valeur hors de 0 ou 1 dans la colonne isDue")));
    EXPECT_TRUE(sync().ok);
}

// A row the checks let through that the table refuses: only that row is left out.
TEST_F(SyncRowsTest, ARowTheTableRefusesIsLeftOutAlone)
{
    ASSERT_TRUE(sync().ok);
    course.exec(QStringLiteral("INSERT INTO user_variable (name, value, last_modified_date) VALUES ('goal', 'a', 1)"));
    ASSERT_TRUE(sync().ok);
    // Known here: an update; its favourite is written as it comes, which the CHECK refuses.
    course.addCardStat(2);
    ASSERT_TRUE(sync().ok);
    server.queue({.extraRows = {{"card_stat", {{{"card_id", 2}, {"favourite", "yes"}}}},
                                {"user_variable", {{{"name", "goal"}, {"value", "b"}}}}}});
    LogCapture logs;
    ASSERT_TRUE(sync().ok);
    EXPECT_EQ(course.select(QStringLiteral("SELECT value FROM user_variable WHERE name = 'goal'")).at(0).textValue("value"), QStringLiteral("b"));
    EXPECT_TRUE(course.select(QStringLiteral("SELECT favourite FROM card_stat WHERE card_id = 2")).at(0).value("favourite").isNull());
    bool told = false;
    for (const LogRecord &r : logs.withTag(QStringLiteral("sync")))
        told = told || r.message.startsWith(QStringLiteral("syncNow : ligne refusée par la base (2)"));
    EXPECT_TRUE(told);
}

// An account whose rows hold ids at the end of the 64-bit range: they never enter; the own card
// that met them keeps its id, the next own card and category are made as usual. A database an
// earlier release let such a row into moves its colliding card to an id within range.
TEST_F(SyncRowsTest, IdsBeyondWhatADeviceHoldsNeverEnter)
{
    UserCardsRepository cards(course.db, QStringLiteral("en"), QStringLiteral("fr"));
    const auto input = [](const char *word, const char *translation) {
        UserCardInput in;
        in.word = QString::fromLatin1(word);
        in.translation = QString::fromLatin1(translation);
        in.categoryId = QStringLiteral("userCat_800");
        in.level = 1;
        return in;
    };
    const qint64 mine = await(cards.createCard(input("apple", "pomme")));
    server.putRow(kRowsEmail, QStringLiteral("user_card"), {{"id", 9223372036854775807ll}, {"en", "far"}, {"fr", "loin"}});
    server.putRow(kRowsEmail, QStringLiteral("user_category"), {{"id", 9223372036854775807ll}, {"name", "far"}});
    ASSERT_TRUE(sync().ok);
    EXPECT_EQ(course.select(QStringLiteral("SELECT id FROM user_card WHERE en = 'apple'")).at(0).intValue("id"), mine);
    EXPECT_TRUE(course.select(QStringLiteral("SELECT 1 FROM user_card WHERE id > ?"), {kMaxOwnRowId}).empty());
    EXPECT_EQ(await(cards.createCard(input("pear", "poire"))), mine + 1);
    EXPECT_EQ(await(cards.createCategory(QStringLiteral("fruit"))), QStringLiteral("90000001"));

    // Already here from an earlier release: the table's last id is the largest 64-bit one.
    course.exec(QStringLiteral("INSERT INTO user_card (id, en) VALUES (9223372036854775807, 'poison')"));
    const qint64 pear = mine + 1;
    server.putRow(kRowsEmail, QStringLiteral("user_card"), {{"id", pear}, {"en", "plum"}, {"fr", "prune"}, {"category", "userCat_800"}});
    ASSERT_TRUE(sync().ok);
    const qint64 moved = course.select(QStringLiteral("SELECT id FROM user_card WHERE en = 'pear'")).at(0).intValue("id");
    EXPECT_NE(moved, pear);
    EXPECT_TRUE(ownRowIdInRange(moved) && moved > kOwnCardMarkerId) << moved;
    EXPECT_EQ(course.select(QStringLiteral("SELECT en FROM user_card WHERE id = ?"), {pear}).at(0).textValue("en"), QStringLiteral("plum"));
}

} // namespace
