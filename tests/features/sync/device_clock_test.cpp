// A device whose clock is months off the server's moves no date of the account beyond the
// exchange's date by more than a day: not the first run, not the last review, not a card's
// state; the log says so once a run.

#include "core/clock.h"
#include "core/log.h"
#include "features/sync/device_clock.h"
#include "features/sync/sync_engine.h"
#include "support/course_db.h"
#include "support/local_sync_server.h"
#include "support/moving_account.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;
using Json = nlohmann::ordered_json;

namespace {

const QString kClockEmail = QStringLiteral("clock@example.com");
const QString kClockPassword = QStringLiteral("pw");
constexpr qint64 kClockDay = 86400000;

class DeviceClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setInstance(clock);
        ASSERT_TRUE(server.listen());
        // The server's dates are the world's time, whatever this device's clock says.
        server.setWallClock([this] { return world; });
        server.addAccount(kClockEmail, kClockPassword, QStringLiteral("u-5"));
        course.exec(QStringLiteral("INSERT INTO card (id, original) VALUES (1, 'house'), (2, 'tree')"));
        // A first exchange with a clock that is right: the account has this database's dates.
        setVariable("FirstRunTime", world - 10 * kClockDay);
        setVariable("lastReviewDate", world - kClockDay);
        EXPECT_TRUE(sync().ok);
    }
    void TearDown() override { Clock::setInstance(nullptr); }

    SyncResult sync()
    {
        auto handle = std::make_shared<SqlDatabase>(course.db->connection());
        return await(runSync(handle, std::nullopt, kClockEmail, kClockPassword, 30000, server.url(), false, syncTestInfo(kClockEmail), {}));
    }
    void setVariable(const char *name, qint64 value)
    {
        course.exec(QStringLiteral("INSERT OR REPLACE INTO variable (name, value) VALUES (?, ?)"),
                    {QString::fromLatin1(name), QString::number(value)});
    }
    qint64 local(const char *name)
    {
        return course.select(QStringLiteral("SELECT value FROM variable WHERE name = ?"), {QString::fromLatin1(name)}).at(0).textValue("value").toLongLong();
    }
    qint64 account(const char *name)
    {
        return QString::fromStdString(server.rows(kClockEmail, QStringLiteral("variable")).at(QString::fromLatin1(name))["value"].get<std::string>())
            .toLongLong();
    }
    // Card 1 answered now by this device's clock: "good", three days.
    void answerCard()
    {
        const double now = double(clock->nowMs()) / 1000.0;
        course.exec(QStringLiteral("INSERT OR REPLACE INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, "
                                   "previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, "
                                   "nbOK, nbKO, tState) VALUES (1, ?, 0, 3, 0, ?, 0, 2.5, 2.5, 1, 1, 0, 0, 0, 1, 0, 1)"),
                    {now, now + 3 * 86400.0});
        setVariable("lastReviewDate", clock->nowMs());
    }

    qint64 world = QDateTime(QDate(2026, 5, 12), QTime(9, 0)).toMSecsSinceEpoch();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(world);
    CourseDb course;
    LocalSyncServer server;
};

TEST_F(DeviceClockTest, AClockMonthsAheadGivesTheAccountNoDateBeyondTheExchange)
{
    world += kClockDay;
    clock->set(world + 92 * kClockDay);
    answerCard();
    LogCapture logs;
    ASSERT_TRUE(sync().ok);
    const qint64 limit = world + kClockDay;
    EXPECT_LE(account("lastReviewDate"), limit);
    EXPECT_EQ(local("lastReviewDate"), account("lastReviewDate"));
    const Json state = server.rows(kClockEmail, QStringLiteral("card_stat")).at(QStringLiteral("1"));
    const double answered = state["due"].get<double>() - state["interval"].get<double>() * 86400.0;
    EXPECT_LE(answered * 1000.0, double(limit));
    EXPECT_GE(answered * 1000.0, double(world));
    EXPECT_LE(state["firstViewTime"].get<double>() * 1000.0, double(limit));
    EXPECT_EQ(course.select(QStringLiteral("SELECT due FROM card_stat WHERE card_id = 1")).at(0).realValue("due"), state["due"].get<double>());
    EXPECT_EQ(account("FirstRunTime"), world - 11 * kClockDay);
    int told = 0;
    for (const LogRecord &r : logs.withTag(QStringLiteral("sync")))
        told += r.message.startsWith(QStringLiteral("syncNow : horloge de l'appareil à 92.0 j")) ? 1 : 0;
    EXPECT_EQ(told, 1) << "once a run";
    // Nothing waits: the bounded dates went with the run.
    ASSERT_TRUE(sync().ok);
    EXPECT_EQ(course.count("new_elem"), 0);
}

TEST_F(DeviceClockTest, AClockMonthsBehindDoesNotMoveTheAccountsFirstRunBack)
{
    clock->set(world - 92 * kClockDay);
    // Its first run, taken by that clock.
    setVariable("FirstRunTime", clock->nowMs());
    ASSERT_TRUE(sync().ok);
    EXPECT_EQ(account("FirstRunTime"), world - 10 * kClockDay);
    EXPECT_EQ(local("FirstRunTime"), world - 10 * kClockDay);
}

// A clock that is right, or a day behind: its earlier first run is the account's.
TEST_F(DeviceClockTest, AClockThatIsRightGivesTheAccountItsEarlierFirstRun)
{
    for (const qint64 shift : {qint64(0), -kClockDay}) {
        clock->set(world + shift);
        const qint64 earlier = world - 30 * kClockDay + shift;
        setVariable("FirstRunTime", earlier);
        ASSERT_TRUE(sync().ok);
        EXPECT_EQ(account("FirstRunTime"), earlier) << shift;
        EXPECT_EQ(local("FirstRunTime"), earlier) << shift;
    }
}

} // namespace
