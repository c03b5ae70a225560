/*
 * Tests an exchange in which a card or category created on this device collides by id with one on
 * the account, so the local one is moved to a new id. Each test notes the last move stamp,
 * subscribes to move notices, runs the exchange through MovingAccount, and then checks that every
 * stored reference was rewritten. It also checks that one notice arrives after the commit, and
 * that followCardMoves or followCategoryMoves map the old id to the new one only for a stamp taken
 * before the move. One test throws from the progress callback while the answer is installed, to
 * show that nothing moves and no notice is sent.
 */
#include "features/course_database/card_search.h"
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
    // A distinct type lets EXPECT_THROW match exactly this throw, not some other logic_error from
    // the exchange.
    Dies()
        : std::logic_error("the application dies")
    {
    }
};

// The course holds its own card 90000001 in user_card, card and card_stat. The resume state lists
// it between 5 and 7, so the test can see that only that id is rewritten and its order kept.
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
    // The search table is queried by its folded text; the test passes "CAT" for the card's 'cat'.
    // Ordering by id keeps the vector comparison stable.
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
    // The stamp is taken before the exchange, so followCardMoves can later tell a screen opened
    // before the move from one opened after it.
    const qint64 before = await(lastCardMove(*course.db));
    int notices = 0;
    // The subscription is kept in a local so it lasts for the whole test.
    TableSubscription listening = listenCardMoves(*course.db, [&] { ++notices; });

    ASSERT_TRUE(account.exchange(course.db).ok);

    EXPECT_EQ(course.localParam(QStringLiteral("learningResume")), QStringLiteral(R"({"step":"write","cards":[5,90000002,7]})"));
    EXPECT_EQ(searchIds(QStringLiteral("CAT")), std::vector<qint64>{90000002});
    EXPECT_EQ(course.select(QStringLiteral("SELECT card_id FROM card_stat WHERE card_id > 90000000")).at(0).at(0).integer(), 90000002);
    // Notices arrive through the event loop after the commit, so the test processes events until
    // exactly one is counted.
    ASSERT_TRUE(processUntil([&] { return notices == 1; }));
    // A screen opened on 90000001 before the exchange follows its card; one opened after it
    // holds the account's card, which stays.
    EXPECT_EQ(await(followCardMoves(*course.db, 90000001, before)).first, 90000002);
    const qint64 after = await(lastCardMove(*course.db));
    EXPECT_GT(after, before);
    // A stamp taken after the move returns the id and that same stamp unchanged.
    EXPECT_EQ(await(followCardMoves(*course.db, 90000001, after)), std::make_pair(qint64(90000001), after));
}

TEST_F(MovedCardCourse, AnExchangeThatDiesMovesNothingAndTellsNoScreen)
{
    const qint64 before = await(lastCardMove(*course.db));
    int notices = 0;
    TableSubscription listening = listenCardMoves(*course.db, [&] { ++notices; });

    EXPECT_THROW(account.exchange(course.db,
                                  [](const SyncProgress &p) {
                                      // Throwing in the installing phase aborts the exchange
                                      // partway through applying the server's answer.
                                      if (p.phase == SyncPhase::installing)
                                          throw Dies();
                                  }),
                 Dies);

    EXPECT_EQ(course.localParam(QStringLiteral("learningResume")), QStringLiteral(R"({"step":"write","cards":[5,90000001,7]})"));
    EXPECT_EQ(course.select(QStringLiteral("SELECT en FROM user_card WHERE id = 90000001")).at(0).textValue("en"), "cat");
    EXPECT_EQ(await(followCardMoves(*course.db, 90000001, before)).first, 90000001);
    // Pending events are flushed once, so any queued notice would be counted before the check.
    processEvents();
    EXPECT_EQ(notices, 0);
}

TEST(MovedCategory, ItsCardsFollowAndOpenScreensAreToldAfterTheCommit)
{
    CourseDb course;
    // The account has another device's category under this device's category id.
    MovingAccount account(90000009);
    // The account's category 1 and the local category 1 share an id but differ by name, so the
    // local "Food" must move.
    account.server.putRow(account.email, QStringLiteral("user_category"), {{"id", 1}, {"name", "Verbs"}, {"father_cat_id", "userCat_800"}});
    course.exec(QStringLiteral("INSERT INTO user_category (id, name, father_cat_id) VALUES (1, 'Food', 'userCat_800')"));
    course.exec(QStringLiteral("INSERT INTO user_card (id, en, fr, category) VALUES (90000001, 'bread', 'le pain', '90000001')"));
    course.exec(QStringLiteral("INSERT INTO card (id, original, translation, category) VALUES (90000001, 'bread', 'le pain', '90000001')"));
    const qint64 before = await(lastCategoryMove(*course.db));
    int notices = 0;
    TableSubscription listening = listenCategoryMoves(*course.db, [&] { ++notices; });

    ASSERT_TRUE(account.exchange(course.db).ok);

    const auto food = course.select(QStringLiteral("SELECT id FROM user_category WHERE name = 'Food'"));
    ASSERT_EQ(food.size(), 1u);
    // Card rows store a category as 90000000 plus the category id, in text; so the card must now
    // point to that sum for Food's new id, not to 90000001.
    const QString moved = QString::number(90000000 + food.at(0).at(0).integer());
    EXPECT_NE(moved, QStringLiteral("90000001"));
    EXPECT_EQ(course.select(QStringLiteral("SELECT category FROM user_card WHERE id = 90000001")).at(0).optText("category"), moved);
    EXPECT_EQ(course.select(QStringLiteral("SELECT category FROM card WHERE id = 90000001")).at(0).optText("category"), moved);
    ASSERT_TRUE(processUntil([&] { return notices == 1; }));
    // A form that chose the category before the exchange follows it; one that chose it after
    // holds the account's category, which stays.
    EXPECT_EQ(await(followCategoryMoves(*course.db, QStringLiteral("90000001"), before)).first, moved);
    const qint64 after = await(lastCategoryMove(*course.db));
    EXPECT_GT(after, before);
    EXPECT_EQ(await(followCategoryMoves(*course.db, QStringLiteral("90000001"), after)).first, QStringLiteral("90000001"));
    // The server keeps both categories and files the card under the moved one.
    ASSERT_TRUE(account.exchange(course.db).ok);
    // A second exchange sends the moved category up, leaving the server with both categories.
    EXPECT_EQ(account.server.rows(account.email, QStringLiteral("user_category"), QStringLiteral("en")).size(), 2u);
}
