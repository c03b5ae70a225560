#include "core/clock.h"
#include "core/database/database_errors.h"
#include "core/database/sql_database.h"
#include "core/log.h"
#include "features/sync/sync_engine.h"
#include "support/course_db.h"
#include "support/local_sync_server.h"

#include <QDateTime>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace tolva;
using namespace tolva::test;
using SyncTestJson = nlohmann::ordered_json;

namespace {

const QString syncTestEmail = QStringLiteral("ana@example.com");
const QString syncTestPassword = QStringLiteral("s3cret");

// Statement texts run on a database's worker, recorded through SQLite's trace hook.
class SyncStatementTrace {
public:
    explicit SyncStatementTrace(SqlDatabase &db)
        : _db(db)
    {
        install(true);
    }
    ~SyncStatementTrace() { install(false); }
    QStringList matching(const QString &start) const
    {
        std::lock_guard lock(_mutex);
        QStringList out;
        for (const auto &s : _statements) {
            if (s.startsWith(start))
                out << s;
        }
        return out;
    }

private:
    void install(bool on)
    {
        std::function<int(StatementExecutor &)> job = [this, on](StatementExecutor &ex) {
            sqlite3_trace_v2(ex.handle(), on ? SQLITE_TRACE_STMT : 0, on ? &SyncStatementTrace::record : nullptr, this);
            return 0;
        };
        await([](std::shared_ptr<DatabaseConnection> c, std::function<int(StatementExecutor &)> j) -> QCoro::Task<int> {
            co_return co_await c->run(0, std::move(j));
        }(_db.connection(), std::move(job)));
    }
    static int record(unsigned, void *self, void *stmt, void *)
    {
        auto *trace = static_cast<SyncStatementTrace *>(self);
        std::lock_guard lock(trace->_mutex);
        trace->_statements << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt)));
        return 0;
    }
    SqlDatabase &_db;
    mutable std::mutex _mutex;
    QStringList _statements;
};

class SyncEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // The server's dates are this machine's time, as a device's clock that is right reads.
        server.setWallClock([] { return Clock::instance().nowMs(); });
        server.addAccount(syncTestEmail, syncTestPassword, QStringLiteral("u-17"));
        handle = std::make_shared<SqlDatabase>(course.db->connection());
        course.exec(QStringLiteral("INSERT INTO card (id, original) VALUES (1, 'house'), (2, 'tree'), (7, 'cat')"));
    }

    SyncInfo info() const
    {
        SyncInfo i;
        i.userEmail = syncTestEmail;
        i.userLanguage = QStringLiteral("fr");
        i.appName = QStringLiteral("tolva_fr_en");
        i.userAgent = QStringLiteral("Quendrel-Qt/12.1.1+36 (iOS 17.2)");
        i.tolvaVersion = QStringLiteral("11.17 (fr-en-lite)");
        i.lng = QStringLiteral("en");
        i.deviceUuid = QStringLiteral("quendrel-1-2");
        return i;
    }

    SyncResult sync(bool accountSwitch = false, QString password = syncTestPassword)
    {
        return await(runSync(handle, std::nullopt, syncTestEmail, std::move(password), 30000, server.url(), accountSwitch, info(),
                             [this](const SyncProgress &p) {
                                 std::lock_guard lock(progressMutex);
                                 progress.push_back(p);
                             }));
    }

    // The i-th request, counting the first synchronisation as one exchange (its second one
    // sends the first run's date once the account's is known).
    SyncTestJson request(size_t i) const { return server.exchanges().at(i == 0 ? 0 : i + firstExtra).request; }
    size_t exchangeCount() const { return server.exchanges().size() - firstExtra; }
    // Rows of the learner's tables (the device's upload receipt is none).
    static qint64 rowsSent(const SyncTestJson &request, const char *table)
    {
        qint64 n = 0;
        if (request["data"].contains(table)) {
            for (const auto &row : request["data"][table])
                n += QString::fromStdString(row.value("name", std::string())).startsWith(QStringLiteral("syncReceipt.")) ? 0 : 1;
        }
        return n;
    }
    SqlValue lastSync() { return course.select(QStringLiteral("SELECT last_sync FROM sync_info")).at(0).at(0); }
    qint64 pending(const QString &table)
    {
        return course.select(QStringLiteral("SELECT COUNT(*) FROM new_elem WHERE table_name = ?"), {table}).at(0).at(0).integer();
    }
    // One full exchange so that later ones are incremental.
    void firstSyncDone()
    {
        ASSERT_TRUE(sync().ok) << server.problems().join('\n').toStdString();
        firstExtra = server.exchanges().size() - 1;
    }
    // An exchange during which the learner's `edit` runs, after the request left and before
    // the answer came.
    SyncResult syncWithEditOnTheWay(LocalSyncServer::Script script, const QString &edit)
    {
        script.hold = true;
        server.queue(std::move(script));
        test::detail::Outcome<SyncResult> out;
        auto running = test::detail::settle(runSync(handle, std::nullopt, syncTestEmail, syncTestPassword, 30000, server.url(), false,
                                                    info(), {}),
                                            &out);
        EXPECT_TRUE(processUntil([&] { return server.holding(); }));
        course.exec(edit);
        server.release();
        EXPECT_TRUE(processUntil([&] { return out.done; }));
        if (out.error)
            std::rethrow_exception(out.error);
        return out.value.value_or(SyncResult{});
    }

    CourseDb course;
    std::shared_ptr<SqlDatabase> handle;
    LocalSyncServer server;
    std::mutex progressMutex;
    std::vector<SyncProgress> progress;
    size_t firstExtra = 0;
};

} // namespace

TEST_F(SyncEngineTest, AFirstSyncSendsEveryRowAndAppliesTheServerRows)
{
    course.addCardStat(1);
    course.exec(QStringLiteral("UPDATE card_stat SET due = 3.0, firstViewTime = 1.5 WHERE card_id = 1"));
    course.exec(QStringLiteral("INSERT INTO variable (name, value) VALUES ('color', '')"));
    // Another device already synchronised card 7 as a favourite and a category.
    server.putRow(syncTestEmail, "card_stat",
                  {{"card_id", 7}, {"firstViewTime", 1}, {"previousInterval", 0}, {"interval", 2.5}, {"previousDue", 0},
                   {"due", 10}, {"isDue", 0}, {"previousEFactor", 2.5}, {"eFactor", 2.5}, {"reponseNb", 3}, {"successiveRep", 1},
                   {"thinkingDuration", 0}, {"totalDuration", 0}, {"averageDuration", 0}, {"nbOK", 2}, {"nbKO", 1},
                   {"tState", 1}, {"favourite", true}});
    server.putRow(syncTestEmail, "user_category", {{"id", 4}, {"name", "Kitchen"}, {"priority", 2}});
    LogCapture logs;

    const SyncResult result = sync();

    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(server.problems().isEmpty()) << server.problems().join('\n').toStdString();
    EXPECT_TRUE(logs.contains("sync", "initSync : firstSync=true"));
    // The first run's date waits for the account's: a second exchange sends the earlier one.
    ASSERT_EQ(server.exchanges().size(), 2u);
    const auto sent = request(0);
    EXPECT_EQ(sent["info"]["lastSyncDate"], 0);
    // A card's state waits for the account's (it may hold a later one): the second exchange
    // sends it.
    EXPECT_EQ(rowsSent(sent, "card_stat"), 0);
    const auto states = request(1);
    EXPECT_EQ(rowsSent(states, "card_stat"), 1);
    // The seed's statistics hold no figure: they never replace the account's rows of their ids.
    EXPECT_EQ(rowsSent(sent, "stat"), 0);
    EXPECT_EQ(rowsSent(sent, "user_card"), 1); // the marker row
    // The seed's last review date is no review: it is not sent.
    EXPECT_EQ(rowsSent(sent, "variable"), 2);
    EXPECT_EQ(request(1)["data"]["variable"][0]["name"], "FirstRunTime");
    // Cleaned as the server expects: 3.0 written 3, the empty value left out.
    EXPECT_EQ(states["data"]["card_stat"][0]["due"].dump(), "3");
    EXPECT_EQ(states["data"]["card_stat"][0]["firstViewTime"].dump(), "1.5");
    EXPECT_FALSE(states["data"]["card_stat"][0].contains("favourite"));
    for (const auto &v : sent["data"]["variable"])
        EXPECT_FALSE(v["name"] == "color" && v.contains("value"));
    EXPECT_EQ(result.sent, 1 + 1 + 2 + 1);

    EXPECT_EQ(result.received, 2);
    const auto cat = course.select(QStringLiteral("SELECT favourite, interval, tState FROM card_stat WHERE card_id = 7"));
    ASSERT_EQ(cat.size(), 1u);
    EXPECT_EQ(cat[0].intValue("favourite"), 1);
    EXPECT_EQ(cat[0].realValue("interval"), 2.5);
    EXPECT_EQ(course.select(QStringLiteral("SELECT card_stat_id FROM card WHERE id = 7")).at(0).intValue("card_stat_id"), 7);
    EXPECT_EQ(course.select(QStringLiteral("SELECT name FROM user_category WHERE id = 4")).at(0).textValue("name"), "Kitchen");
    EXPECT_EQ(lastSync(), SqlValue(server.exchanges().back().answer["syncDate"].get<qint64>()));
    EXPECT_EQ(course.count("new_elem"), 0);
    EXPECT_EQ(server.rows(syncTestEmail, "card_stat").count("1"), 1u);
    // Progress: installing before the first table and after each table that had rows.
    std::vector<qint64> applied;
    for (const auto &p : progress) {
        if (p.phase == SyncPhase::installing) {
            applied.push_back(p.appliedRows);
            EXPECT_EQ(p.totalRows, 2);
        }
    }
    EXPECT_EQ(applied, (std::vector<qint64>{0, 1, 2}));
}

TEST_F(SyncEngineTest, AnIncrementalSyncSendsOnlyChangedRowsAndUpdatesOnlyCarriedColumns)
{
    course.addCardStat(1);
    course.addCardStat(2);
    course.exec(QStringLiteral("UPDATE card_stat SET nbOK = 5, favourite = 1 WHERE card_id = 2"));
    firstSyncDone();
    const qint64 firstDate = lastSync().integer();

    course.exec(QStringLiteral("UPDATE card_stat SET reponseNb = 4 WHERE card_id = 1"));
    // Another device changed card 2: only some columns, one of them cleared.
    server.putRow(syncTestEmail, "card_stat", {{"card_id", 2}, {"nbKO", 9}, {"favourite", nullptr}});
    const SyncResult result = sync();

    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(server.problems().isEmpty()) << server.problems().join('\n').toStdString();
    // The changed state waits for the answer, which holds the account's state of the card when
    // another database changed it since; the one answered last goes with the next exchange.
    EXPECT_EQ(request(1)["info"]["lastSyncDate"], firstDate);
    EXPECT_EQ(rowsSent(request(1), "card_stat"), 0);
    const auto sent = request(2);
    EXPECT_EQ(sent["data"].size(), 1u);
    ASSERT_EQ(rowsSent(sent, "card_stat"), 1);
    EXPECT_EQ(sent["data"]["card_stat"][0]["card_id"], 1);
    EXPECT_EQ(sent["data"]["card_stat"][0]["reponseNb"], 4);
    EXPECT_EQ(result.sent, 1);

    const auto two = course.select(QStringLiteral("SELECT nbOK, nbKO, favourite FROM card_stat WHERE card_id = 2")).at(0);
    EXPECT_EQ(two.intValue("nbOK"), 5); // not carried: kept
    EXPECT_EQ(two.intValue("nbKO"), 9);
    EXPECT_TRUE(two.value("favourite").isNull());
    EXPECT_EQ(course.count("new_elem"), 0);
    EXPECT_GT(lastSync().integer(), firstDate);
}

TEST_F(SyncEngineTest, ConsistencyFlagsResyncAndStopAfterThreeWithAWarning)
{
    firstSyncDone();
    // The client must send everything: a full backup tells the server -1.
    server.queue({.extraMembers = {{"clientShouldSendAllData", true}}});
    ASSERT_TRUE(sync().ok);
    ASSERT_EQ(exchangeCount(), 3u);
    EXPECT_EQ(request(2)["info"]["lastSyncDate"], -1);
    // Every variable but the database's starting date of last review: no review made it.
    const SyncTestJson fullResend = request(2);
    EXPECT_EQ(rowsSent(fullResend, "variable"), course.count("variable") - 1);
    for (const auto &row : fullResend["data"]["variable"])
        EXPECT_NE(row["name"], "lastReviewDate");
    EXPECT_GT(lastSync().integer(), 1);

    // The server wants to send everything, four times in a row: four exchanges, then a stop.
    for (int i = 0; i < 4; ++i)
        server.queue({.extraMembers = {{"serverShouldSendAllData", "0"}}});
    LogCapture logs;
    const SyncResult result = sync();
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.serverShouldSendAllData());
    ASSERT_EQ(exchangeCount(), 7u);
    for (size_t i = 4; i < 7; ++i)
        EXPECT_EQ(request(i)["info"]["lastSyncDate"], 1) << i;
    EXPECT_TRUE(logs.contains("sync", "syncWithConsistency : flag d'incohérence → re-sync #3 (serverShouldSendAllData=true, "
                                      "clientShouldSendAllData=false)"));
    EXPECT_TRUE(logs.contains("sync", "syncWithConsistency : flag d'incohérence encore présent après 3 re-sync(s) — arrêt "
                                      "défensif (serveur incohérent ?)"));
    // A flag whose value is 0 is not set: no re-sync.
    server.queue({.extraMembers = {{"serverShouldSendAllData", 0}, {"syncAllData", false}}});
    ASSERT_TRUE(sync().ok);
    EXPECT_EQ(exchangeCount(), 8u);
}

TEST_F(SyncEngineTest, FailedExchangesLeaveTheDatabaseUntouched)
{
    firstSyncDone();
    course.exec(QStringLiteral("UPDATE variable SET value = 'blue' WHERE name = 'nbDayRegularity'"));
    const SqlValue date = lastSync();
    struct Case {
        const char *name;
        LocalSyncServer::Script script;
        QString password;
        QString code;
        QString message;
    };
    const std::vector<Case> cases = {
        {"refusal", {.refusal = QStringLiteral("Compte suspendu")}, syncTestPassword, sync_codes::koServer, "Compte suspendu"},
        {"not json", {.rawBody = QByteArray("<html>oops</html>")}, syncTestPassword, sync_codes::koServer, "Server error (HTTP 200)"},
        {"a list", {.rawBody = QByteArray("[1,2]")}, syncTestPassword, sync_codes::koServer, "Server error (HTTP 200)"},
        {"no sync date", {.omitSyncDate = true}, syncTestPassword, sync_codes::koServer, "Server error (HTTP 200)"},
        {"server error", {.status = 500}, syncTestPassword, sync_codes::koServer, "Server error (HTTP 500)"},
        {"wrong password", {}, QStringLiteral("nope"), sync_codes::koAuth, "Server error (HTTP 401)"},
    };
    for (const auto &c : cases) {
        server.queue(c.script);
        const SyncResult r = sync(false, c.password);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.sent, 1) << c.name;
        EXPECT_EQ(r.received, 0) << c.name;
        EXPECT_EQ(lastSync(), date) << c.name;
        EXPECT_EQ(pending("variable"), 1) << c.name;
    }
    // A refusal keeps the answer; an invalid answer has none.
    server.queue({.refusal = QStringLiteral("Non")});
    EXPECT_TRUE(sync().answer);
    server.queue({.omitSyncDate = true});
    EXPECT_FALSE(sync().answer);
}

TEST_F(SyncEngineTest, RealsGoIntoTextColumnsAndTheLogInPlainDecimals)
{
    firstSyncDone();
    LogCapture logs;
    SyncTestJson rows = SyncTestJson::object();
    rows["variable"] = SyncTestJson::array({{{"name", "nbDayRegularity"}, {"value", 1e-05}}});
    server.queue({.extraMembers = {{"syncDate", 1.7e12}}, .extraRows = rows});
    ASSERT_TRUE(sync().ok);
    EXPECT_EQ(course.select(QStringLiteral("SELECT value FROM variable WHERE name = 'nbDayRegularity'")).at(0).textValue("value"),
              QStringLiteral("0.00001"));
    QStringList okLines;
    for (const auto &r : logs.withTag(QStringLiteral("sync")))
        if (r.message.startsWith(QStringLiteral("syncNow : OK")))
            okLines << r.message;
    ASSERT_EQ(okLines.size(), 1);
    EXPECT_TRUE(okLines[0].endsWith(QStringLiteral(", syncDate=1700000000000.0"))) << okLines[0].toStdString();
    EXPECT_EQ(lastSync(), SqlValue(qint64(1700000000000)));
}

TEST_F(SyncEngineTest, RealsReceivedKeepTheirExactValueInNewAndExistingRows)
{
    course.addCardStat(1);
    course.exec(QStringLiteral("INSERT INTO variable (name, value) VALUES ('ratio', '1')"));
    firstSyncDone();
    // SQLite reads the shortest text of the first one unit low in its last place and writes the
    // second into text with 15 digits ("0.3"): a device would hold another value than the account.
    const double misread = 5.958920116588589;
    const double long17 = 0.1 + 0.2;
    server.putRow(syncTestEmail, "card_stat", {{"card_id", 1}, {"previousInterval", misread}, {"interval", long17}});
    server.putRow(syncTestEmail, "card_stat",
                  {{"card_id", 2},         {"firstViewTime", 1700000000}, {"previousInterval", misread}, {"interval", long17},
                   {"previousDue", 0},     {"due", 1700000000},           {"isDue", 0},                  {"previousEFactor", 2.5},
                   {"eFactor", 2.6},       {"reponseNb", 1},              {"successiveRep", 1},          {"thinkingDuration", 0},
                   {"totalDuration", 0},   {"averageDuration", 0},        {"nbOK", 1},                   {"nbKO", 0},
                   {"tState", 1}});
    server.putRow(syncTestEmail, "variable", {{"name", "ratio"}, {"value", long17}});
    server.putRow(syncTestEmail, "variable", {{"name", "newRatio"}, {"value", misread}});
    ASSERT_TRUE(sync().ok);

    for (const int card : {1, 2}) {
        SCOPED_TRACE(card);
        const auto row = course.select(QStringLiteral("SELECT previousInterval, interval FROM card_stat WHERE card_id = ?"), {card});
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row.at(0).value("previousInterval"), SqlValue(misread));
        EXPECT_EQ(row.at(0).value("interval"), SqlValue(long17));
    }
    const auto text = [this](const char *name) {
        return course.select(QStringLiteral("SELECT value FROM variable WHERE name = ?"), {QString::fromLatin1(name)}).at(0).textValue("value");
    };
    EXPECT_EQ(text("ratio"), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(text("newRatio"), QStringLiteral("5.958920116588589"));
}

TEST_F(SyncEngineTest, TwoThousandIdsAreLookedUpAndClearedInChunksOf900)
{
    course.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                               "INSERT INTO user_card (id, en) SELECT 90000000 + i, 'w' || i FROM n"));
    firstSyncDone();
    // Cards the account holds as any other device's: no claim of this device waits for an answer
    // (edits of those wait for the first one).
    course.exec(QStringLiteral("DELETE FROM sync_claim"));
    course.exec(QStringLiteral("UPDATE user_card SET fr = 'mot' WHERE id > 90000000"));
    SyncTestJson rows = SyncTestJson::array();
    for (int i = 1; i <= 2000; ++i)
        rows.push_back({{"id", 90000000 + i}, {"de", "Wort"}});
    server.queue({.extraRows = {{"user_card", rows}}});

    SyncStatementTrace trace(*handle);
    const SyncResult result = sync();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.sent, 2000);
    EXPECT_EQ(result.received, 2000);
    EXPECT_TRUE(result.receivedUserCards());

    const auto countMarks = [](const QStringList &statements) {
        std::vector<qsizetype> sizes;
        for (const auto &s : statements)
            sizes.push_back(s.count(QLatin1Char('?')));
        return sizes;
    };
    EXPECT_EQ(countMarks(trace.matching(QStringLiteral("SELECT \"id\" FROM \"user_card\" WHERE"))),
              (std::vector<qsizetype>{900, 900, 200}));
    // Sent ids, then received ids: table name, the ids, then the change-log bounds.
    EXPECT_EQ(countMarks(trace.matching(QStringLiteral("DELETE FROM new_elem WHERE table_name = ? AND id IN"))),
              (std::vector<qsizetype>{902, 902, 202, 903, 903, 203}));
    EXPECT_EQ(course.select(QStringLiteral("SELECT COUNT(*) FROM user_card WHERE de = 'Wort' AND fr = 'mot'")).at(0).at(0).integer(), 2000);
    EXPECT_EQ(course.count("new_elem"), 0);
}

TEST_F(SyncEngineTest, AFailingStatementRollsBackTheWholeApply)
{
    course.addCardStat(1);
    course.exec(QStringLiteral("INSERT INTO user_variable (name, value, last_modified_date) VALUES ('goal', 'x', 1)"));
    firstSyncDone();
    const SqlValue date = lastSync();
    course.exec(QStringLiteral("UPDATE card_stat SET nbOK = 3 WHERE card_id = 1"));
    const qint64 stats = course.count("stat");
    // card_stat and stat rows apply first; the user_variable row then meets a fault of the
    // database itself (a trigger naming a table it lacks), not of the row.
    course.exec(QStringLiteral("CREATE TRIGGER broken AFTER UPDATE ON user_variable BEGIN INSERT INTO no_such_table VALUES (1); END"));
    server.queue({.extraRows = {{"card_stat", {{{"card_id", 1}, {"nbKO", 8}}}},
                                {"stat", {{{"id", 500}, {"name", "nbCardKnown"}, {"value", "3"}}}},
                                {"user_variable", {{{"name", "goal"}, {"value", "y"}}}}}});
    EXPECT_THROW(sync(), SqliteError);

    EXPECT_EQ(course.count("stat"), stats);
    EXPECT_EQ(course.select(QStringLiteral("SELECT nbKO FROM card_stat WHERE card_id = 1")).at(0).intValue("nbKO"), 0);
    EXPECT_EQ(lastSync(), date);
    EXPECT_EQ(pending("card_stat"), 1);
    EXPECT_EQ(pending("stat"), 0);
}

TEST_F(SyncEngineTest, ServerColumnsTheTableLacksNeverReachAStatement)
{
    firstSyncDone();
    SyncTestJson row = {{"card_id", 2},          {"firstViewTime", 0},   {"previousInterval", 0}, {"interval", 0},
                        {"previousDue", 0},      {"due", 5},             {"isDue", 0},            {"previousEFactor", 2.5},
                        {"eFactor", 2.5},        {"reponseNb", 0},       {"successiveRep", 0},    {"thinkingDuration", 0},
                        {"totalDuration", 0},    {"averageDuration", 0}, {"nbOK", 0},             {"nbKO", 0},
                        {"TSTATE", 2},           {"favourite", ""},      {"colour", "red"},
                        {"due\" = 0; DROP TABLE card; --", 1}};
    SyncTestJson update = {{"card_id", 2}, {"nbOK", 4}, {"x\") VALUES (1); DELETE FROM card; --", 1}};
    server.queue({.extraRows = {{"card_stat", {row, update}}}});
    const SyncResult result = sync();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.received, 2);
    const auto two = course.select(QStringLiteral("SELECT due, tState, favourite, nbOK FROM card_stat WHERE card_id = 2")).at(0);
    EXPECT_EQ(two.realValue("due"), 5.0);
    EXPECT_EQ(two.intValue("tState"), 2); // the name matched whatever its case
    EXPECT_EQ(two.intValue("favourite"), 0);
    EXPECT_EQ(two.intValue("nbOK"), 0); // both rows were new: the second insert is ignored
    EXPECT_EQ(course.count("card"), 3);
}

// (Rows sent at once: a card's changed state waits for the first answer, see the states' order
// below.)
TEST_F(SyncEngineTest, AnEditMadeDuringTheExchangeIsSentByTheNextOne)
{
    course.exec(QStringLiteral("INSERT INTO user_variable (name, value, last_modified_date) VALUES ('goal', 'a', 1)"));
    firstSyncDone();
    course.exec(QStringLiteral("UPDATE user_variable SET value = 'b' WHERE name = 'goal'"));

    // The learner changes the same row again while the request is on its way.
    ASSERT_TRUE(syncWithEditOnTheWay({}, QStringLiteral("UPDATE user_variable SET value = 'c' WHERE name = 'goal'")).ok);
    EXPECT_EQ(request(1)["data"]["user_variable"][0]["value"], "b");
    EXPECT_EQ(pending("user_variable"), 1);

    ASSERT_TRUE(sync().ok);
    EXPECT_EQ(request(2)["data"]["user_variable"][0]["value"], "c");
    EXPECT_EQ(pending("user_variable"), 0);
    EXPECT_EQ(server.rows(syncTestEmail, "user_variable")["goal"]["value"], "c");
}

TEST_F(SyncEngineTest, AnEditMadeDuringTheExchangeKeepsItsValueWhenTheAnswerCarriesTheRow)
{
    course.exec(QStringLiteral("INSERT INTO user_variable (name, value, last_modified_date) VALUES ('a', '0', 1), ('b', '0', 1)"));
    firstSyncDone();
    course.exec(QStringLiteral("UPDATE user_variable SET value = '1' WHERE name IN ('a', 'b')"));

    // Another device changed both rows; the learner changes row a while the request travels.
    ASSERT_TRUE(syncWithEditOnTheWay({.extraRows = {{"user_variable", {{{"name", "a"}, {"value", "9"}}, {{"name", "b"}, {"value", "9"}}}}}},
                                     QStringLiteral("UPDATE user_variable SET value = '2' WHERE name = 'a'"))
                    .ok);

    const auto value = [&](const char *name) {
        return course.select(QStringLiteral("SELECT value FROM user_variable WHERE name = ?"), {QString::fromLatin1(name)}).at(0).textValue("value");
    };
    EXPECT_EQ(value("a"), QStringLiteral("2")); // the learner's newer value
    EXPECT_EQ(value("b"), QStringLiteral("9")); // not touched here: the answer's value
    EXPECT_EQ(pending("user_variable"), 1);
    ASSERT_TRUE(sync().ok);
    const auto sent = request(2)["data"]["user_variable"];
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["name"], "a");
    EXPECT_EQ(sent[0]["value"], "2");
    EXPECT_EQ(server.rows(syncTestEmail, "user_variable")["a"]["value"], "2");
}

TEST_F(SyncEngineTest, AValueThatIsNotUtf8IsLeftOutAndTheRestIsSent)
{
    // The import of the previous application copies values as they are, blobs included.
    course.exec(QStringLiteral("INSERT INTO variable (name, value) VALUES ('bad', X'FF00FE'), ('good', CAST('ok' AS BLOB))"));
    LogCapture logs;
    for (int round = 0; round < 2; ++round) {
        const SyncResult result = sync();
        ASSERT_TRUE(result.ok) << result.message.toStdString();
    }
    bool sawBad = false, sawGood = false;
    const SyncTestJson sent = request(0);
    for (const auto &row : sent["data"]["variable"]) {
        if (row["name"] == "bad") {
            sawBad = true;
            EXPECT_FALSE(row.contains("value"));
        } else if (row["name"] == "good") {
            sawGood = true;
            EXPECT_EQ(row["value"], "ok");
        }
    }
    EXPECT_TRUE(sawBad && sawGood) << sent["data"]["variable"].dump();
    EXPECT_TRUE(logs.contains("sync", "syncNow : valeur non UTF-8 non envoyée (variable.value, name=bad)"));
}

TEST_F(SyncEngineTest, AScreenStatementSentDuringTheSyncTransactionRunsAfterIt)
{
    course.exec(QStringLiteral("INSERT INTO variable (name, value) VALUES ('color', 'red')"));
    firstSyncDone();
    server.queue({.extraRows = {{"variable", {{{"name", "color"}, {"value", "server"}}}}}});

    std::atomic<bool> installing{false};
    std::atomic<bool> screenSent{false};
    SyncProgressCallback onProgress = [&](const SyncProgress &p) {
        if (p.phase != SyncPhase::installing || p.appliedRows != 0)
            return;
        // Inside the sync's transaction: hold it until the screen's statement is queued.
        installing = true;
        for (int i = 0; i < 5000 && !screenSent; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    test::detail::Outcome<SyncResult> out;
    auto running = test::detail::settle(runSync(handle, std::nullopt, syncTestEmail, syncTestPassword, 30000, server.url(), false,
                                                info(), onProgress),
                                        &out);
    ASSERT_TRUE(processUntil([&] { return installing.load(); }));
    test::detail::Outcome<ExecResult> screen;
    auto screenRun = test::detail::settle(course.db->customStatement(QStringLiteral("UPDATE variable SET value = 'screen' WHERE name = 'color'")),
                                          &screen);
    screenSent = true;
    ASSERT_TRUE(processUntil([&] { return out.done && screen.done; }));
    ASSERT_FALSE(out.error);
    ASSERT_FALSE(screen.error);
    EXPECT_TRUE(out.value->ok);
    // The screen's write came after the commit: its value stands, and it waits for the next sync.
    EXPECT_EQ(course.select(QStringLiteral("SELECT value FROM variable WHERE name = 'color'")).at(0).textValue("value"), "screen");
    EXPECT_EQ(pending("variable"), 1);
}

TEST_F(SyncEngineTest, AnAccountSwitchSendsEverythingAgain)
{
    course.addCardStat(1);
    firstSyncDone();
    const QString other = QStringLiteral("bo@example.com");
    server.addAccount(other, syncTestPassword, QStringLiteral("u-18"));
    SyncInfo switched = info();
    switched.userEmail = other;
    const size_t before = server.exchanges().size();
    ASSERT_TRUE(await(runSync(handle, std::nullopt, other, syncTestPassword, 30000, server.url(), true, switched, {})).ok);
    EXPECT_EQ(server.exchanges().at(before).request["info"]["lastSyncDate"], 0);
    qint64 states = 0;
    for (size_t i = before; i < server.exchanges().size(); ++i)
        states += rowsSent(server.exchanges().at(i).request, "card_stat");
    EXPECT_EQ(states, 1);
    EXPECT_EQ(server.rows(other, "card_stat").count("1"), 1u);
}

// A database that learnt some of the course's cards signs in to an account that learnt them
// further on another device: of the two states of a card, the one with more answers stays on
// both sides; a card the account lacks goes to it.
// Two databases answered one course card since they last agreed: the state answered last
// stays, on both sides, whatever the number of answers and whichever synchronises last; on a
// tie, the account's. In a first exchange (a device signing in) and in a later one.
TEST_F(SyncEngineTest, OfTwoStatesOfACardTheOneAnsweredLastStays)
{
    // A state as the scheduler leaves it: due the interval after the answer.
    const auto stateRow = [](int card, int answers, double answeredAt, double interval) {
        return SyncTestJson{{"card_id", card},       {"firstViewTime", answeredAt - 86400}, {"previousInterval", 0},
                            {"interval", interval},  {"previousDue", 0},                    {"due", answeredAt + interval * 86400},
                            {"isDue", 0},            {"previousEFactor", 2.5},              {"eFactor", 2.5},
                            {"reponseNb", answers},  {"successiveRep", answers},            {"thinkingDuration", 0},
                            {"totalDuration", 0},    {"averageDuration", 0},                {"nbOK", answers},
                            {"nbKO", 0},             {"tState", 1}};
    };
    const double t = double(Clock::instance().nowMs()) / 1000.0 - 86400;
    struct Case {
        const char *name;
        int card;
        int localAnswers;
        double localAt;
        int accountAnswers;
        double accountAt;
        bool deviceStays;
    };
    // Three "good" answers here (52.9 days), one "again" ten minutes later elsewhere; the reverse;
    // answered at the same moment.
    const std::vector<Case> cases = {{"answered last elsewhere, with fewer answers", 1, 3, t, 1, t + 600, false},
                                     {"answered last here, with fewer answers", 2, 1, t + 600, 3, t, true},
                                     {"answered at the same moment", 7, 2, t, 4, t, false}};
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first exchange" : "later exchange");
        if (!first) {
            firstSyncDone();
            course.exec(QStringLiteral("UPDATE card_stat SET reponseNb = 0"));
        }
        for (const Case &c : cases) {
            const SyncTestJson mine = stateRow(c.card, c.localAnswers, c.localAt, c.localAnswers == 3 ? 52.9 : 0);
            server.putRow(syncTestEmail, "card_stat", stateRow(c.card, c.accountAnswers, c.accountAt, c.accountAnswers == 3 ? 52.9 : 0));
            course.exec(QStringLiteral("INSERT OR REPLACE INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, "
                                       "isDue, previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, "
                                       "averageDuration, nbOK, nbKO, tState) VALUES (?, ?, 0, ?, 0, ?, 0, 2.5, 2.5, ?, ?, 0, 0, 0, ?, 0, 1)"),
                        {c.card, mine["firstViewTime"].get<double>(), mine["interval"].get<double>(), mine["due"].get<double>(),
                         c.localAnswers, c.localAnswers, c.localAnswers});
        }
        ASSERT_TRUE(sync().ok);
        ASSERT_TRUE(server.problems().isEmpty()) << server.problems().join('\n').toStdString();
        for (const Case &c : cases) {
            const qint64 winner = c.deviceStays ? c.localAnswers : c.accountAnswers;
            EXPECT_EQ(course.select(QStringLiteral("SELECT reponseNb FROM card_stat WHERE card_id = ?"), {c.card}).at(0).intValue("reponseNb"),
                      winner)
                << c.name;
            EXPECT_EQ(server.rows(syncTestEmail, "card_stat")[QString::number(c.card)]["reponseNb"], winner) << c.name;
        }
        EXPECT_EQ(pending("card_stat"), 0);
        // Settled: nothing goes up again.
        const size_t before = server.exchanges().size();
        ASSERT_TRUE(sync().ok);
        for (size_t i = before; i < server.exchanges().size(); ++i)
            EXPECT_EQ(rowsSent(server.exchanges().at(i).request, "card_stat"), 0);
    }
}

namespace {

// Another installation on the same account: a course database and a handle of its own.
struct OtherDevice {
    CourseDb course;
    std::shared_ptr<SqlDatabase> handle = std::make_shared<SqlDatabase>(course.db->connection());
};

// An own card as the card form makes it: the next id after the highest, its display row, and a
// state row once answered.
qint64 makeOwnCard(CourseDb &db, const QString &word, const QString &translation)
{
    db.exec(QStringLiteral("INSERT INTO user_card (en, fr, category, level, sound) VALUES (?, ?, '90000001', 1, 'discard')"),
            {word, translation});
    const qint64 id = db.select(QStringLiteral("SELECT max(id) AS id FROM user_card")).at(0).intValue("id");
    db.exec(QStringLiteral("INSERT INTO card (id, original, translation, category, level, sound) VALUES (?, ?, ?, '90000001', 1, "
                           "'discard')"),
            {id, word, translation});
    db.addCardStat(id, 1);
    db.exec(QStringLiteral("UPDATE card SET card_stat_id = id WHERE id = ?"), {id});
    return id;
}

// Own cards that have a state row, by word: id and translation.
std::map<QString, std::pair<qint64, QString>> ownCards(CourseDb &db)
{
    std::map<QString, std::pair<qint64, QString>> out;
    for (const SqlRow &r : db.select(QStringLiteral("SELECT u.id, u.en, u.fr FROM user_card u JOIN card_stat s ON s.card_id = u.id "
                                                    "WHERE u.id > 90000000")))
        out[r.textValue("en")] = {r.intValue("id"), r.textValue("fr")};
    return out;
}

} // namespace

TEST_F(SyncEngineTest, OwnCardsMadeOnTwoDevicesUnderOneIdBothEndOnBothDevices)
{
    OtherDevice other;
    const auto syncOn = [&](const std::shared_ptr<SqlDatabase> &h) {
        return await(runSync(h, std::nullopt, syncTestEmail, syncTestPassword, 30000, server.url(), false, info(), {}));
    };
    ASSERT_TRUE(syncOn(handle).ok);
    ASSERT_TRUE(syncOn(other.handle).ok);
    // Each device makes a card while the other does not know of it: both take 90000001.
    ASSERT_EQ(makeOwnCard(course, QStringLiteral("apple"), QStringLiteral("la pomme")), 90000001);
    ASSERT_EQ(makeOwnCard(other.course, QStringLiteral("cat"), QStringLiteral("le chat")), 90000001);
    ASSERT_TRUE(syncOn(handle).ok);
    LogCapture logs;
    const SyncResult moved = syncOn(other.handle);
    ASSERT_TRUE(moved.ok) << moved.message.toStdString();
    EXPECT_TRUE(logs.contains("sync", "syncNow : user_card 90000001 de cet appareil déplacée en 90000002 (le compte a une autre "
                                      "ligne sous cet id)"));
    ASSERT_TRUE(syncOn(handle).ok);
    EXPECT_TRUE(server.problems().isEmpty()) << server.problems().join('\n').toStdString();

    const std::map<QString, std::pair<qint64, QString>> both = {{QStringLiteral("apple"), {90000001, QStringLiteral("la pomme")}},
                                                                {QStringLiteral("cat"), {90000002, QStringLiteral("le chat")}}};
    EXPECT_EQ(ownCards(other.course), both);
    EXPECT_EQ(other.course.select(QStringLiteral("SELECT original FROM card WHERE id = 90000002 AND card_stat_id = 90000002")).at(0).textValue("original"),
              "cat");
    EXPECT_EQ(other.course.count("new_elem"), 0);
    // Display rows of cards from the account are the controller's work after the exchange.
    EXPECT_EQ(ownCards(course), both);
    const auto onServer = server.rows(syncTestEmail, "user_card");
    EXPECT_EQ(onServer.at("90000001")["en"], "apple");
    EXPECT_EQ(onServer.at("90000002")["en"], "cat");
    EXPECT_EQ(server.rows(syncTestEmail, "card_stat").count("90000002"), 1u);

    // A card the account has seen keeps its id when another device edits it: an edit, not a
    // second card.
    other.course.exec(QStringLiteral("UPDATE user_card SET fr = 'la pomme verte' WHERE id = 90000001"));
    ASSERT_TRUE(syncOn(other.handle).ok);
    ASSERT_TRUE(syncOn(handle).ok);
    EXPECT_EQ(course.select(QStringLiteral("SELECT fr FROM user_card WHERE id = 90000001")).at(0).textValue("fr"), "la pomme verte");
    EXPECT_EQ(course.count("user_card"), 3);
}

TEST_F(SyncEngineTest, ANewDevicesStatisticsJoinTheAccountsFiguresOfTheSameDay)
{
    // Statistics rows as the store writes them: one per local day and name.
    const qint64 yesterday = QDateTime(QDate(2026, 5, 11), QTime(18, 0)).toMSecsSinceEpoch();
    const qint64 today = QDateTime(QDate(2026, 5, 12), QTime(9, 30)).toMSecsSinceEpoch();
    const auto setStats = [](CourseDb &db, qint64 date, const std::vector<std::pair<QString, QString>> &values) {
        for (const auto &[name, value] : values) {
            db.exec(QStringLiteral("insert or replace into stat(id, date, name, value) values ((select id from stat where name = ? "
                                   "and date > ? and date <= ?), ?, ?, ?)"),
                    {name, date - 36000000, date + 36000000, date, name, value});
        }
    };
    // The first device learnt yesterday and today; its seed rows carry yesterday's figures.
    course.exec(QStringLiteral("UPDATE stat SET date = ?"), {yesterday});
    setStats(course, yesterday, {{"nbCardKnown", "8"}, {"nbCardReviewed", "8"}, {"dailyAppTime", "400"}});
    setStats(course, today, {{"nbCardKnown", "12"}, {"nbCardReviewed", "4"}, {"dailyAppTime", "536"}});
    ASSERT_TRUE(sync().ok);
    ASSERT_TRUE(server.problems().isEmpty()) << server.problems().join('\n').toStdString();

    // A new device: its seed rows (ids 1 to 4, value 0) and a session today before its first
    // exchange.
    OtherDevice other;
    other.course.exec(QStringLiteral("UPDATE stat SET date = ?"), {today});
    setStats(other.course, today, {{"nbCardKnown", "5"}, {"nbCardReviewed", "5"}, {"dailyAppTime", "216"}});
    const auto syncOn = [&](const std::shared_ptr<SqlDatabase> &h) {
        return await(runSync(h, std::nullopt, syncTestEmail, syncTestPassword, 30000, server.url(), false, info(), {}));
    };
    ASSERT_TRUE(syncOn(other.handle).ok);
    ASSERT_TRUE(sync().ok);
    EXPECT_TRUE(server.problems().isEmpty()) << server.problems().join('\n').toStdString();

    // Per day and name, on both devices and the account: counters summed, gauges the larger.
    const std::map<std::pair<QString, QString>, QString> expected = {
        {{"2026-05-11", "nbCardKnown"}, "8"},  {{"2026-05-11", "nbCardReviewed"}, "8"},  {{"2026-05-11", "dailyAppTime"}, "400"},
        {{"2026-05-12", "nbCardKnown"}, "12"}, {{"2026-05-12", "nbCardReviewed"}, "9"},  {{"2026-05-12", "dailyAppTime"}, "752"}};
    const auto figures = [](CourseDb &db) {
        std::map<std::pair<QString, QString>, QString> out;
        for (const SqlRow &r : db.select(QStringLiteral("SELECT date, name, value FROM stat WHERE CAST(value AS INTEGER) > 0"))) {
            const QString day = QDateTime::fromMSecsSinceEpoch(qint64(r.realValue("date"))).date().toString(Qt::ISODate);
            const auto key = std::make_pair(day, r.textValue("name"));
            EXPECT_FALSE(out.count(key)) << "two rows for " << day.toStdString() << " " << key.second.toStdString();
            out[key] = r.textValue("value");
        }
        return out;
    };
    EXPECT_EQ(figures(course), expected);
    EXPECT_EQ(figures(other.course), expected);
    std::map<std::pair<QString, QString>, QString> account;
    for (const auto &[id, row] : server.rows(syncTestEmail, "stat")) {
        const QString value = QString::fromStdString(row.value("value", std::string()));
        if (value.toInt() > 0)
            account[{QDateTime::fromMSecsSinceEpoch(row.at("date").get<qint64>()).date().toString(Qt::ISODate),
                     QString::fromStdString(row.at("name").get<std::string>())}] = value;
    }
    EXPECT_EQ(account, expected);
    EXPECT_EQ(other.course.count("new_elem"), 0);

    // Later the same day, each device adds time to the day's row while the other does not know:
    // both additions count.
    const auto addTime = [today](CourseDb &db, int seconds) {
        db.exec(QStringLiteral("UPDATE stat SET value = CAST(value AS INTEGER) + ? WHERE name = 'dailyAppTime' AND date = ?"), {seconds, today});
    };
    addTime(course, 30);
    addTime(other.course, 20);
    ASSERT_TRUE(sync().ok);
    ASSERT_TRUE(syncOn(other.handle).ok);
    ASSERT_TRUE(sync().ok);
    const QString appTime = QStringLiteral("SELECT value FROM stat WHERE name = 'dailyAppTime' AND date = ?");
    EXPECT_EQ(course.select(appTime, {today}).at(0).textValue("value"), "802");
    EXPECT_EQ(other.course.select(appTime, {today}).at(0).textValue("value"), "802");
}
