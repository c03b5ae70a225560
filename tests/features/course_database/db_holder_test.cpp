/*
 * Tests the holder behind appDatabaseProvider. Reading it fails unless it is overridden at
 * start-up. Each swap retires the current database and closes the one retired before it.
 * Concurrent closeRetired calls share one Completion, and disposing the container closes the
 * retired database. A provider that watches tables rebuilds on writes to those tables and after a
 * swap, and asynchronous steps are driven with awaitTask, processEvents and processUntil.
 */
#include "core/database/database_errors.h"
#include "features/course_database/db_holder.h"
#include "features/course_database/db_test_support.h"

using namespace tolva;
using namespace tolva::test;

namespace {

class DbHolderTest : public DbTest {
protected:
    // Probes with a trivial query: a closed database throws DatabaseClosedError, and any other
    // exception propagates to the test.
    bool isOpen(AppDatabase &db)
    {
        try {
            select(db, "SELECT 1");
            return true;
        } catch (const DatabaseClosedError &) {
            return false;
        }
    }
};

// Counts builds of cardStatWatcher; it is global, so each test that checks it resets it first.
int g_builds = 0;
// Each build subscribes to card_stat on the current database and returns the new build count, so
// the value read tells how many times it was rebuilt.
const Provider<int> cardStatWatcher(QStringLiteral("cardStatWatcher"), [](Ref &ref) {
    watchTables(ref, {"card_stat"});
    return ++g_builds;
});

// One card_stat row for the card id bound to the placeholder; OR REPLACE lets the same id be
// written again.
const QString kInsertCardStat = "INSERT OR REPLACE INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, "
                                "due, isDue, previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, "
                                "averageDuration, nbOK, nbKO, tState) VALUES (?, 0, 0, 0, 0, 0, 0, 2.5, 2.5, 0, 0, 0, 0, 0, 0, 0, -11)";

} // namespace

TEST_F(DbHolderTest, WithoutTheStartUpOverrideTheHolderFails)
{
    ProviderContainer c;
    const auto error = captureError([&] { c.read(databaseHolderProvider); });
    EXPECT_EQ(error.typeName, "UnimplementedError");
    EXPECT_EQ(error.text, "databaseHolderProvider doit être overridé au démarrage");
    // appDatabaseProvider reads the holder, so it fails with the same error type.
    EXPECT_THROW(c.read(appDatabaseProvider), UnimplementedError);
}

TEST_F(DbHolderTest, SwapsKeepTheReplacedDatabaseOpenUntilTheNextSwap)
{
    auto a = openDb("a.db");
    auto b = openDb("b.db");
    auto cdb = openDb("c.db");
    for (auto *db : {a.get(), b.get(), cdb.get()})
        ASSERT_TRUE(isOpen(*db));

    ProviderContainer c({databaseHolderProvider.overrideWith([a] { return std::make_unique<DbHolder>(a); })});
    EXPECT_EQ(c.read(appDatabaseProvider), a);
    auto &holder = c.readNotifier(databaseHolderProvider);

    // The current database swapped in again retires nothing.
    awaitTask(holder.swap(a));
    EXPECT_EQ(holder.retired(), nullptr) << "swapping in the current database does nothing";

    awaitTask(holder.swap(b));
    EXPECT_EQ(c.read(appDatabaseProvider), b);
    EXPECT_EQ(holder.retired(), a);
    EXPECT_TRUE(isOpen(*a));

    awaitTask(holder.swap(cdb));
    EXPECT_EQ(c.read(appDatabaseProvider), cdb);
    EXPECT_EQ(holder.retired(), b);
    // The third swap closes a, retired by the second, while b stays open as the new retired
    // database.
    EXPECT_FALSE(isOpen(*a));
    EXPECT_TRUE(isOpen(*b));
    EXPECT_TRUE(isOpen(*cdb));
}

TEST_F(DbHolderTest, CallersDuringOneCloseShareIt)
{
    auto a = openDb("a.db");
    auto b = openDb("b.db");
    ASSERT_TRUE(isOpen(*a));
    ProviderContainer c({databaseHolderProvider.overrideWith([a] { return std::make_unique<DbHolder>(a); })});
    auto &holder = c.readNotifier(databaseHolderProvider);
    awaitTask(holder.swap(b));

    const Completion first = holder.closeRetired();
    const Completion second = holder.closeRetired();
    // A call made while a close is pending gets the same Completion, and retired() is cleared at
    // once.
    EXPECT_TRUE(first == second);
    EXPECT_EQ(holder.retired(), nullptr);
    awaitTask(first.wait());
    awaitTask(second.wait());
    EXPECT_FALSE(isOpen(*a));
    const Completion after = holder.closeRetired();
    EXPECT_FALSE(after == first);
    // With nothing retired, closeRetired returns a new Completion that is already set.
    EXPECT_TRUE(after.isSet()) << "nothing retired any more";
}

TEST_F(DbHolderTest, DisposingTheHolderClosesTheRetiredDatabase)
{
    auto a = openDb("a.db");
    auto b = openDb("b.db");
    ASSERT_TRUE(isOpen(*a));
    {
        ProviderContainer c({databaseHolderProvider.overrideWith([a] { return std::make_unique<DbHolder>(a); })});
        awaitTask(c.readNotifier(databaseHolderProvider).swap(b));
    }
    // The close on disposal completes later, so the test polls until it happens.
    ASSERT_TRUE(processUntil([&] { return !isOpen(*a); }));
    EXPECT_TRUE(isOpen(*b));
}

TEST_F(DbHolderTest, AWatcherRecomputesOnWritesToItsTablesAndAfterASwap)
{
    auto a = openDb("a.db");
    auto b = openDb("b.db");
    ProviderContainer c({databaseHolderProvider.overrideWith([a] { return std::make_unique<DbHolder>(a); })});
    g_builds = 0;
    std::vector<int> seen;
    auto sub = c.listen(cardStatWatcher, [&](int v) { seen.push_back(v); });
    // Subscribing builds the watcher once, giving 1; the listener is not called for this value, so
    // seen starts at 2.
    EXPECT_EQ(c.read(cardStatWatcher), 1);

    exec(*a, kInsertCardStat, {1});
    processEvents();
    EXPECT_EQ(c.read(cardStatWatcher), 2);

    exec(*a, "INSERT INTO stat (name, value) VALUES ('x', '1')");
    processEvents();
    EXPECT_EQ(c.read(cardStatWatcher), 2) << "stat is not watched";

    awaitTask(c.readNotifier(databaseHolderProvider).swap(b));
    processEvents();
    // The swap rebuilds the watcher against b, giving 3, without any write.
    EXPECT_EQ(c.read(cardStatWatcher), 3);

    exec(*a, kInsertCardStat, {2});
    processEvents();
    EXPECT_EQ(c.read(cardStatWatcher), 3) << "the retired database is no longer watched";
    exec(*b, kInsertCardStat, {2});
    processEvents();
    EXPECT_EQ(c.read(cardStatWatcher), 4);
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4}));
}
