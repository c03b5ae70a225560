#include "core/database/card_search.h"
#include "core/database/database_connection.h"
#include "features/sync/own_card_move.h"
#include "support/course_db.h"
#include "support/moving_account.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tolva;
using namespace tolva::test;

namespace {

// The application dies while the exchange's answer is applied.
struct Dies : std::logic_error {
    Dies()
        : std::logic_error("the application dies")
    {
    }
};

struct MovedCardCourse : ::testing::Test {
    CourseDb course;
    MovingAccount account{90000001};
    void SetUp() override
    {
        course.exec(QStringLiteral("INSERT INTO user_card (id, en, fr) VALUES (90000001, 'cat', 'le chat')"));
        course.exec(QStringLiteral("INSERT INTO card (id, original, translation, card_stat_id) VALUES (90000001, 'cat', 'le chat', 90000001)"));
        course.addCardStat(90000001, 1);
        course.exec(QStringLiteral("INSERT INTO local_param (name, value) VALUES ('learningResume', ?)"),
                    {QStringLiteral(R"({"step":"write","cards":[5,90000001,7]})")});
    }
    std::vector<qint64> searchIds(const QString &folded)
    {
        std::vector<qint64> ids;
        for (const SqlRow &r : course.select(QStringLiteral("SELECT id FROM card_search WHERE original = ? ORDER BY id"), {folded}))
            ids.push_back(r.at(0).integer());
        return ids;
    }
};

} // namespace

TEST_F(MovedCardCourse, EveryReferenceFollowsTheMoveAndOpenScreensAreToldAfterTheCommit)
{
    const qint64 before = await(lastCardMove(*course.db));
    int notices = 0;
    TableSubscription listening = listenCardMoves(*course.db, [&] { ++notices; });

    ASSERT_TRUE(account.exchange(course.db).ok);

    EXPECT_EQ(course.localParam(QStringLiteral("learningResume")), QStringLiteral(R"({"step":"write","cards":[5,90000002,7]})"));
    EXPECT_EQ(searchIds(QStringLiteral("CAT")), std::vector<qint64>{90000002});
    EXPECT_EQ(course.select(QStringLiteral("SELECT card_id FROM card_stat WHERE card_id > 90000000")).at(0).at(0).integer(), 90000002);
    ASSERT_TRUE(processUntil([&] { return notices == 1; }));
    // A screen opened on 90000001 before the exchange follows its card; one opened after it
    // holds the account's card, which stays.
    EXPECT_EQ(await(followCardMoves(*course.db, 90000001, before)).first, 90000002);
    const qint64 after = await(lastCardMove(*course.db));
    EXPECT_GT(after, before);
    EXPECT_EQ(await(followCardMoves(*course.db, 90000001, after)), std::make_pair(qint64(90000001), after));
}

TEST_F(MovedCardCourse, AnExchangeThatDiesMovesNothingAndTellsNoScreen)
{
    const qint64 before = await(lastCardMove(*course.db));
    int notices = 0;
    TableSubscription listening = listenCardMoves(*course.db, [&] { ++notices; });

    EXPECT_THROW(account.exchange(course.db,
                                  [](const SyncProgress &p) {
                                      if (p.phase == SyncPhase::installing)
                                          throw Dies();
                                  }),
                 Dies);

    EXPECT_EQ(course.localParam(QStringLiteral("learningResume")), QStringLiteral(R"({"step":"write","cards":[5,90000001,7]})"));
    EXPECT_EQ(course.select(QStringLiteral("SELECT en FROM user_card WHERE id = 90000001")).at(0).textValue("en"), "cat");
    EXPECT_EQ(await(followCardMoves(*course.db, 90000001, before)).first, 90000001);
    processEvents();
    EXPECT_EQ(notices, 0);
}
