/*
 * Tests of the database statement runner: each fixture test opens a database with openDb, creates
 * a journal table on it, and sends statements through the AppDatabase handle, then checks row
 * order, value types, argument checks, transactions, batches and the table notices that writes
 * publish. writtenTable is checked alone first, and later used to predict how many notices a set
 * of statements should produce. Other tests compare databaseTraffic counters before and after a
 * round of sends, run handles over the same connection on other threads, and check that a closed
 * database refuses statements.
 */
#include "core/async.h"
#include "features/course_database/app_database.h"
#include "core/database/database_errors.h"
#include "core/database/database_traffic.h"
#include "features/course_database/db_holder.h"
#include "core/database/written_table.h"
#include "features/course_database/db_test_support.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <thread>

using namespace tolva;
using namespace tolva::test;

namespace {

// Fixture whose journal table holds (who, n) rows, so tests can check both what was written and in
// which order.
class StatementRunnerTest : public DbTest {
protected:
    void SetUp() override
    {
        db = openDb();
        // The journal table is created on the database that openDb just returned, so every test
        // starts with an empty journal.
        exec(*db, "CREATE TABLE journal (who TEXT, n INTEGER)");
    }
    // Each row becomes who followed by n, so ('tx', 1) reads as "tx1"; ordering by rowid gives
    // insertion order, which the ordering tests compare against.
    QStringList journal()
    {
        QStringList out;
        for (const auto &r : select(*db, "SELECT who, n FROM journal ORDER BY rowid"))
            out << r.textValue("who") + r.textValue("n");
        return out;
    }
    AppDatabasePtr db;
};

// Runs a task and records when it finished.
QCoro::Task<void> track(QCoro::Task<ExecResult> task, bool *done)
{
    // The result is discarded and only completion matters; if the task throws, the exception
    // leaves the coroutine and done stays false.
    co_await std::move(task);
    *done = true;
}

} // namespace

// A table is named only when the text begins with INSERT, UPDATE or DELETE after whitespace, in
// any letter case, with OR clauses, quotes and a main. prefix removed; REPLACE, WITH, a leading
// comment, schema changes and reads all give nullopt.
TEST(WrittenTable, NamesTheTableAtTheStartOfAWrite)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"  insert   or ignore into \"user_variable\" (name) values (?)", "user_variable"},
        {"INSERT INTO main.card (id) VALUES (1)", "card"},
        {"INSERT OR REPLACE INTO card_stat VALUES (?)", "card_stat"},
        {"INSERT INTO stat(date, name, value) values (?, ?, ?)", "stat"},
        {"UPDATE card SET level = 1", "card"},
        {"update or rollback\n\tvariable set value = ?", "variable"},
        {"DELETE FROM sync_info", "sync_info"},
        {"delete\nfrom \"new_elem\" where id = ?", "new_elem"},
        {"CREATE TABLE IF NOT EXISTS new_elem (table_name TEXT NOT NULL, id TEXT NOT NULL);", std::nullopt},
        {"SELECT * FROM card", std::nullopt},
        {"REPLACE INTO card (id) VALUES (1)", std::nullopt},
        {"WITH x AS (SELECT 1) INSERT INTO card (id) SELECT * FROM x", std::nullopt},
        {"-- note\nINSERT INTO card (id) VALUES (1)", std::nullopt},
        {"ALTER TABLE \"user_card\" ADD COLUMN \"pl\" TEXT NULL;", std::nullopt},
        {"PRAGMA user_version = 1", std::nullopt},
        {"DROP TABLE card", std::nullopt},
    };
    // The SQL is streamed with each failure so the failing case is named.
    for (const auto &[sql, table] : cases)
        EXPECT_EQ(writtenTable(QString::fromUtf8(sql)), table) << sql;
}

TEST_F(StatementRunnerTest, AWriteNotifiesItsTableAfterItRanAndAFailureNotifiesNothing)
{
    // A recorder with no table list keeps every notice; each entry is the set of tables one notice
    // names.
    NoticeRecorder all(*db);
    // Matches no row, still a write of card.
    EXPECT_EQ(exec(*db, "UPDATE card SET level = 3 WHERE id = -1").rowsAffected, 0);
    // Asserted right after exec returns, with no event pumping in between, so the notice must
    // reach watchers before the caller resumes.
    ASSERT_EQ(all.notices.size(), 1u) << "delivered before the caller resumes";
    EXPECT_EQ(all.notices[0], QSet<QString>{"card"});

    // A rejected duplicate insert, a missing table, a read and a CREATE TABLE (which writtenTable
    // does not name) must add nothing; processEvents flushes anything queued before the count is
    // checked.
    EXPECT_THROW(exec(*db, "INSERT INTO card (id, level) VALUES (1, 1), (1, 2)"), SqliteError);
    EXPECT_THROW(exec(*db, "UPDATE no_such_table SET x = 1"), SqliteError);
    select(*db, "SELECT * FROM card");
    exec(*db, "CREATE TABLE scratch (x)");
    processEvents();
    EXPECT_EQ(all.notices.size(), 1u);

    // Given {"stat"}, this recorder keeps only notices naming stat, so the card insert that comes
    // first is filtered out.
    NoticeRecorder statOnly(*db, {"stat"});
    exec(*db, "INSERT INTO card (id) VALUES (1)");
    exec(*db, "INSERT INTO stat (name, value) VALUES ('x', '1')");
    processEvents();
    ASSERT_EQ(statOnly.notices.size(), 1u);
    EXPECT_EQ(statOnly.notices[0], QSet<QString>{"stat"});
}

TEST_F(StatementRunnerTest, OnlyOneStatementPerCallAndArgumentsMustMatch)
{
    // Two statements in one string, and one argument for two placeholders, are both refused with
    // ArgumentError before anything runs, as the empty journal then shows.
    EXPECT_THROW(exec(*db, "INSERT INTO journal VALUES ('a', 1); DELETE FROM journal"), ArgumentError);
    EXPECT_THROW(exec(*db, "INSERT INTO journal VALUES (?, ?)", {"a"}), ArgumentError);
    EXPECT_EQ(journal(), QStringList());
    // Outside text stays a value, whatever it contains.
    exec(*db, "INSERT INTO journal VALUES (?, ?)", {"x'); DROP TABLE journal; --", 1});
    // The text was bound as a value: it is stored unchanged with n appended, and journal still
    // exists since this read succeeds.
    EXPECT_EQ(journal(), QStringList({"x'); DROP TABLE journal; --1"}));
}

TEST_F(StatementRunnerTest, ValuesKeepTheirTypes)
{
    // One placeholder per type: an integer wider than 32 bits, a real, non-ASCII text, a blob
    // holding a zero byte, null, and a real with no fraction.
    const auto row = select(*db, "SELECT ? AS n, ? AS r, ? AS t, ? AS b, ? AS z, ? AS e", {qint64(1) << 40, 2.5, QStringLiteral("é’"), QByteArray("\x00\x01", 2), nullptr, 3.0}).at(0);
    EXPECT_EQ(row.value("n"), SqlValue(qint64(1) << 40));
    EXPECT_EQ(row.value("r"), SqlValue(2.5));
    EXPECT_EQ(row.value("t"), SqlValue(QStringLiteral("é’")));
    EXPECT_EQ(row.value("b"), SqlValue(QByteArray("\x00\x01", 2)));
    EXPECT_TRUE(row.value("z").isNull());
    // A column the row does not have reads as null rather than throwing.
    EXPECT_TRUE(row.value("missing").isNull());
    // optText turns the real 3.0 into the text "3.0", and optInt turns the real 2.5 into 2.
    EXPECT_EQ(row.optText("e"), QStringLiteral("3.0"));
    EXPECT_EQ(row.optInt("r"), 2);
}

TEST_F(StatementRunnerTest, ATransactionHoldsTheWorkerUntilItCommits)
{
    NoticeRecorder notices(*db, {"journal"});
    Completion gate;
    bool outsideDone = false;
    bool inside = false;
    // The body inserts one row, marks that it got there, then waits on the gate, keeping the
    // transaction open while the test tries an outside write.
    auto tx = db->transaction([&](Transaction &t) -> QCoro::Task<int> {
        co_await t.customStatement("INSERT INTO journal VALUES (?, ?)", "tx", 1);
        inside = true;
        co_await gate.wait();
        co_await t.customStatement("INSERT INTO journal VALUES ('tx', 2)");
        co_return 7;
    });
    // Pumps events until the body has reached the gate, so its first insert has already run.
    ASSERT_TRUE(processUntil([&] { return inside; }));
    // Started detached; track sets outsideDone only when the outside statement has completed.
    startDetached(track(db->customStatement("INSERT INTO journal VALUES ('out', 1)"), &outsideDone));
    processEvents();
    EXPECT_FALSE(outsideDone) << "ran inside someone else's transaction";
    EXPECT_TRUE(notices.notices.empty()) << "announced before the commit";

    // Opening the gate lets the body run its second insert and return 7, which awaitTask hands
    // back once the transaction is done.
    gate.set();
    EXPECT_EQ(awaitTask(std::move(tx)), 7);
    ASSERT_TRUE(processUntil([&] { return outsideDone; }));
    // The outside row comes last: it ran only after the transaction released the worker.
    EXPECT_EQ(journal(), QStringList({"tx1", "tx2", "out1"}));
    EXPECT_EQ(notices.notices.size(), 2u) << "one notice for the commit, one for the outside write";
}

TEST_F(StatementRunnerTest, AnExceptionRollsBackAndAnnouncesNothing)
{
    NoticeRecorder notices(*db);
    // The body writes both through a statement and through a batch before throwing, so the
    // rollback must undo both kinds.
    auto failing = [&](Transaction &t) -> QCoro::Task<void> {
        co_await t.customStatement("INSERT INTO journal VALUES ('tx', 1)");
        co_await t.batch([] {
            Batch b;
            b.customStatement("INSERT INTO journal VALUES ('batch', 1)");
            return b;
        }());
        throw StateError("abandon");
    };
    // The body's StateError reaches the caller of transaction with its own type.
    EXPECT_THROW(awaitTask(db->transaction(failing)), StateError);
    // A failing statement inside also rolls back the statements before it.
    EXPECT_THROW(awaitTask(db->transaction([&](Transaction &t) -> QCoro::Task<void> {
                     co_await t.customStatement("INSERT INTO journal VALUES ('tx', 2)");
                     co_await t.customStatement("INSERT INTO nowhere VALUES (1)");
                 })),
                 SqliteError);
    // Flushes queued events so a notice sent late would still be counted before checking that none
    // came.
    processEvents();
    EXPECT_EQ(journal(), QStringList());
    EXPECT_TRUE(notices.notices.empty());
    // The worker is free again.
    exec(*db, "INSERT INTO journal VALUES ('after', 1)");
    // Only the new row is present, so nothing of either transaction survived.
    EXPECT_EQ(journal(), QStringList({"after1"}));
}

TEST_F(StatementRunnerTest, ABatchIsAllOrNothing)
{
    // The third statement names a table that does not exist; the two inserts before it must not
    // remain once it fails.
    Batch batch;
    batch.customStatement("INSERT INTO journal VALUES ('b', 1)");
    batch.customStatement("INSERT INTO journal VALUES ('b', 2)");
    batch.customStatement("INSERT INTO nowhere VALUES (3)");
    EXPECT_THROW(awaitTask(db->batch(batch)), SqliteError);
    EXPECT_EQ(journal(), QStringList());
}

TEST_F(StatementRunnerTest, StatementsRunInTheOrderTheyWereSent)
{
    // Two senders interleave without awaiting each statement; each one's order holds, and the
    // worker takes them strictly in sending order.
    std::vector<QCoro::Task<ExecResult>> pending;
    // All 100 tasks are created before any is awaited, alternating a and b, so the worker receives
    // them in that interleaved order.
    for (int i = 0; i < 50; ++i) {
        pending.push_back(db->customStatement("INSERT INTO journal VALUES ('a', ?)", {i}));
        pending.push_back(db->customStatement("INSERT INTO journal VALUES ('b', ?)", {i}));
    }
    for (auto &t : pending)
        awaitTask(std::move(t));
    QStringList expected;
    for (int i = 0; i < 50; ++i)
        expected << QStringLiteral("a%1").arg(i) << QStringLiteral("b%1").arg(i);
    // The expected rows alternate exactly, a0 b0 a1 b1 and so on, matching the order of sending.
    EXPECT_EQ(journal(), expected);
}

// What the UI thread sends in one round of its loop wakes the worker once, and the results and
// table notices come back in one event, the notices before the callers resume.
TEST_F(StatementRunnerTest, OneRoundOfTheUiThreadTakesOneJobAndOneEventBack)
{
    // Each case lists statements sent together and the notices they should cause: one per
    // statement that writtenTable names, so the UPDATE that matches no row still counts.
    struct Case {
        const char *name;
        std::vector<const char *> statements;
        size_t notices;
    };
    const Case cases[] = {
        {"a read", {"SELECT count(*) FROM journal"}, 0},
        {"a write", {"INSERT INTO journal VALUES ('w', 1)"}, 1},
        {"writes and reads sent together",
         {"INSERT INTO journal VALUES ('x', 1)", "SELECT count(*) FROM journal", "UPDATE card SET level = 1 WHERE id = -1",
          "SELECT count(*) FROM card"},
         2},
    };
    for (const Case &c : cases) {
        // A fresh recorder per case; processEvents drains events left from the previous case
        // before the traffic snapshot is taken.
        NoticeRecorder recorder(*db);
        processEvents();
        std::vector<size_t> noticesSeen;
        // Each statement is wrapped in a coroutine that records how many notices had arrived at
        // the moment its caller resumed.
        auto run = [&](QString sql) -> QCoro::Task<void> {
            co_await db->customStatement(std::move(sql));
            noticesSeen.push_back(recorder.notices.size());
        };
        // The counters are read before sending and subtracted afterwards, so only this case's
        // traffic is compared.
        const DatabaseTraffic before = databaseTraffic();
        std::vector<QCoro::Task<void>> sent;
        // All statements are started in one go with no event pumping between them, which makes
        // them a single round of the UI thread.
        for (const char *sql : c.statements)
            sent.push_back(run(QString::fromUtf8(sql)));
        ASSERT_TRUE(processUntil([&] { return noticesSeen.size() == c.statements.size(); })) << c.name;
        processEvents();
        const DatabaseTraffic used = databaseTraffic() - before;
        // One job for the worker, one request per statement, and one event back carrying all
        // results and notices.
        EXPECT_EQ(used.jobs, 1u) << c.name;
        EXPECT_EQ(used.requests, c.statements.size()) << c.name;
        EXPECT_EQ(used.events, 1u) << c.name;
        EXPECT_EQ(recorder.notices.size(), c.notices) << c.name;
        // Each caller resumes after the notices of its own and the earlier writes.
        size_t written = 0;
        // written counts the writes up to and including statement i, and that caller must have
        // seen exactly that many notices; in the third case that gives 1, 1, 2, 2.
        for (size_t i = 0; i < c.statements.size(); ++i) {
            written += writtenTable(QString::fromUtf8(c.statements[i])) ? 1 : 0;
            EXPECT_EQ(noticesSeen[i], written) << c.name << ", statement " << i;
        }
    }
}

// A task that the UI thread starts without awaiting it at once, and awaits after the loop ran
// (its result came back meanwhile), still gets its result.
TEST_F(StatementRunnerTest, AResultThatCameBackBeforeItsAwaitIsKept)
{
    // run hands the lambda to the connection directly and returns a task whose result is the count
    // read on the worker.
    auto reading = db->connection()->run<int>(0, [](StatementExecutor &ex) { return int(ex.select("SELECT 7 AS n").at(0).intValue("n")); });
    // The predicate never holds, so this only pumps events for the given time, letting the result
    // come back before anyone awaits the task.
    processUntil([] { return false; }, 50);
    // The task is moved in by value and first awaited here, after its result has already arrived.
    auto awaiting = [](decltype(reading) r) -> QCoro::Task<int> { co_return co_await r; };
    EXPECT_EQ(awaitTask(awaiting(std::move(reading))), 7);
}

TEST_F(StatementRunnerTest, WritesThroughAHandleOnAnotherThreadReachTheUiWatchers)
{
    NoticeRecorder notices(*db, {"journal"});
    const auto uiThread = QThread::currentThread();
    std::vector<QThread *> noticeThreads;
    // Records the thread each notice is delivered on, to compare with the UI thread at the end.
    auto sub = db->tableUpdates().listen({}, [&](const QSet<QString> &) { noticeThreads.push_back(QThread::currentThread()); });

    // A pool thread with its own event loop.
    auto future = QtConcurrent::run([connection = db->connection()] {
        // Each thread builds its own AppDatabase over the shared connection; waitFor blocks the
        // pool thread until each statement has finished.
        AppDatabase handle(connection);
        QCoro::waitFor(handle.customStatement("INSERT INTO journal VALUES ('pool', 1)"));
        return QCoro::waitFor(handle.customSelect("SELECT count(*) AS n FROM journal")).at(0).intValue("n");
    });
    // A plain thread without an event loop: awaiting blocks it until the result is there.
    qint64 plainCount = -1;
    std::thread plain([&, connection = db->connection()] {
        AppDatabase handle(connection);
        // Every await blocks this thread, so the coroutine has finished, and plainCount is set, by
        // the time the call returns and join comes back.
        [](AppDatabase &h, qint64 &out) -> QCoro::Task<void> {
            co_await h.customStatement("INSERT INTO journal VALUES (?, ?)", QStringLiteral("plain").toLower(), 1);
            out = (co_await h.customSelect("SELECT count(*) AS n FROM journal WHERE who = ?", "plain")).at(0).intValue("n");
        }(handle, plainCount);
    });
    plain.join();
    EXPECT_EQ(plainCount, 1);
    ASSERT_TRUE(processUntil([&] { return future.isFinished(); }));
    // At least 1 rather than an exact count, because the plain thread's row may or may not be in
    // the journal when the pool thread counts.
    EXPECT_GE(future.result(), 1);
    // One notice per insert, one from each thread.
    ASSERT_TRUE(processUntil([&] { return notices.notices.size() == 2; }));
    // Notices of writes made on other threads are still delivered on the UI thread.
    for (auto *t : noticeThreads)
        EXPECT_EQ(t, uiThread);
}

TEST_F(StatementRunnerTest, StatementsAfterCloseFail)
{
    // Once close has completed, a later select fails with DatabaseClosedError instead of running.
    awaitTask(db->close());
    EXPECT_THROW(select(*db, "SELECT 1"), DatabaseClosedError);
}
