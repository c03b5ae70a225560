/*
 * Tests LearningRepository on a real course database through LearningDbTest, with a scheduler
 * whose clock and random source are fixed. Answers insert or update the card_stat row, link
 * card.card_stat_id, log a new_elem entry and notify the card and card_stat tables. Failed saves
 * leave both the database and the shared in-memory SrsCard unchanged, because each save is one
 * transaction. Further tests cover state cycling, favourites, bulk learn states and the ordering
 * and limits of each list. The level overview and the provider that rebuilds the repository when
 * the course specialisation changes are checked last. Several tests block an UPDATE or INSERT on
 * card_stat with a RAISE(ABORT) trigger to force failures.
 */
#include "features/learning/learning_repository.h"

#include "features/product/current_course.h"
#include "features/course_database/db_holder.h"
#include "features/learning_screens/learning_db_fixture.h"
#include "features/learning_screens/learning_times.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {


// Helpers that read card_stat, card links and the new_elem change log directly, so the assertions
// do not depend on the repository's own reads.
class LearningRepositoryTest : public LearningDbTest {
protected:
    // Fixed clock; the random source gives 0.5, so a first good answer is 4 days and the fuzz is 1.
    LearningRepositoryPtr repository(bool specialised = false)
    {
        // The specialised flag is passed to the repository constructor, and the tests below show
        // it changing the order of virgin cards and level samples.
        return std::make_shared<LearningRepository>(db, specialised, Srs([] { return kNow; }, [] { return 0.5; }));
    }

    // Expects exactly one stat row per card. It returns an empty SqlRow when there is none, so the
    // test records a failure instead of reading past an empty result.
    SqlRow statRow(qint64 cardId)
    {
        const SqlRows rows = select(QStringLiteral("SELECT * FROM card_stat WHERE card_id = ?"), {cardId});
        EXPECT_EQ(rows.size(), 1u) << "card " << cardId;
        return rows.empty() ? SqlRow() : rows.front();
    }

    // Returns nullopt when the link column is NULL. at(0) throws if the card itself is missing.
    std::optional<qint64> link(qint64 cardId)
    {
        return select(QStringLiteral("SELECT card_stat_id FROM card WHERE id = ?"), {cardId}).at(0).optInt(QStringLiteral("card_stat_id"));
    }

    // new_elem stores the id as text, hence the QString argument. Each save of the card's stat row
    // is expected to add one entry.
    qint64 loggedChanges(qint64 cardId)
    {
        return scalar(QStringLiteral("SELECT count(*) FROM new_elem WHERE table_name = 'card_stat' AND id = ?"), {QString::number(cardId)});
    }

    // Expects the card to exist and returns the repository's own copy, including its stat record.
    LearningCard find(LearningRepository &repo, qint64 id)
    {
        auto card = wait(repo.findCard(id));
        EXPECT_TRUE(card.has_value()) << "card " << id;
        return *card;
    }
};

} // namespace

TEST_F(LearningRepositoryTest, FirstAnswerInsertsTheStateLinksTheCardAndAnnouncesIt)
{
    struct Case {
        int answer;
        qint64 tState;
        double interval;
    };
    // Answer 3 creates a learnt row (tState 1, interval 4 days), and answer 1 a failed one (tState
    // 0, interval 0). The ids 13 and 11 keep the two cases apart.
    for (const Case &k : {Case{3, 1, 4.0}, Case{1, 0, 0.0}}) {
        SCOPED_TRACE(k.answer);
        const qint64 id = 10 + k.answer;
        addCards({card(id)});
        auto repo = repository();
        LearningCard c = find(*repo, id);
        EXPECT_FALSE(c.hasStatRow());
        // Before any row exists, the repository hands out a default record whose tState is 2.
        // hasStatRow tells it apart from a stored one.
        EXPECT_EQ(c.stat->tState, 2); // the default record

        NoticeLog log(*db);
        c.stat->thinkingDuration = 3.5;
        wait(repo->answerCard(c, k.answer));
        // Notices are queued, so the event loop must run before NoticeLog can count them.
        processEvents();

        const SqlRow row = statRow(id);
        EXPECT_EQ(row.intValue(QStringLiteral("tState")), k.tState);
        EXPECT_EQ(row.intValue(QStringLiteral("favourite")), 0);
        EXPECT_DOUBLE_EQ(row.realValue(QStringLiteral("interval")), k.interval);
        // For answer 3 the due date is kNow + 4 × kDay, with no shift added on insert.
        EXPECT_DOUBLE_EQ(row.realValue(QStringLiteral("due")), kNow + k.interval * kDay); // no shift on insert
        EXPECT_EQ(row.realValue(QStringLiteral("firstViewTime")), kNow);
        EXPECT_EQ(row.realValue(QStringLiteral("thinkingDuration")), 3.5);
        EXPECT_EQ(row.intValue(QStringLiteral("reponseNb")), 1);
        // The new row's id equals the card id here, so the restored link reads back as the card
        // id.
        EXPECT_EQ(link(id), id);
        EXPECT_EQ(loggedChanges(id), 1);
        EXPECT_GE(log.countOf(QStringLiteral("card_stat")), 1);
        EXPECT_GE(log.countOf(QStringLiteral("card")), 1);

        const LearningCard again = find(*repo, id);
        EXPECT_TRUE(again.hasStatRow());
        EXPECT_EQ(again.stat->tState, k.tState);
    }
}

TEST_F(LearningRepositoryTest, ARetriedCardIsScheduledFromItsNewState)
{
    addCards({card(1)});
    auto repo = repository();
    const std::vector<LearningCard> session{find(*repo, 1)};
    std::vector<LearningCard> retryQueue = session; // the session re-queues a copy

    wait(repo->answerCard(session[0], 1));
    wait(repo->answerCard(retryQueue[0], 3));

    const SqlRow row = statRow(1);
    // One failure then one success: two responses, one KO, one OK, ending learnt with tState 1.
    EXPECT_EQ(row.intValue(QStringLiteral("reponseNb")), 2);
    EXPECT_EQ(row.intValue(QStringLiteral("nbKO")), 1);
    EXPECT_EQ(row.intValue(QStringLiteral("nbOK")), 1);
    EXPECT_EQ(row.intValue(QStringLiteral("tState")), 1);
    EXPECT_EQ(session[0].stat.get(), retryQueue[0].stat.get());
    EXPECT_EQ(session[0].stat->reponseNb, 2);
    EXPECT_DOUBLE_EQ(row.realValue(QStringLiteral("due")), session[0].stat->due);
}

TEST_F(LearningRepositoryTest, AnUpdateKeepsTheFavouriteAndMovesDueAMicrosecondLater)
{
    addCards({card(1)});
    addStats({stat(1, 1).due(kNow - 3 * kDay).favourite(1)});
    auto repo = repository();
    const auto due = wait(repo->getCardsToReview(10, kNow + 3600));
    ASSERT_EQ(ids(due), (std::vector<qint64>{1}));
    EXPECT_TRUE(due[0].favourite);

    // The expected schedule comes from running the same Srs on a copy before answering, since the
    // fixed clock and random source make it repeatable.
    SrsCard expected = *due[0].stat;
    repo->srs().updateCardAfterAnswer(expected, 4);
    const qint64 logged = loggedChanges(1);
    wait(repo->answerCard(due[0], 4));

    const SqlRow row = statRow(1);
    EXPECT_EQ(row.intValue(QStringLiteral("favourite")), 1);
    // An update shifts due by 0.000001 beyond the computed value, both in the row and in the
    // in-memory record.
    EXPECT_DOUBLE_EQ(row.realValue(QStringLiteral("due")), expected.due + 0.000001);
    EXPECT_DOUBLE_EQ(due[0].stat->due, expected.due + 0.000001);
    // The update sets isDue to 0 and adds exactly one new_elem entry.
    EXPECT_EQ(row.intValue(QStringLiteral("isDue")), 0);
    EXPECT_EQ(loggedChanges(1), logged + 1);
}

// A save that fails leaves the shared record as it was, so that sending the verdict again
// schedules the card once.
TEST_F(LearningRepositoryTest, AFailedSaveLeavesTheRecordAsItWas)
{
    addCards({card(1)});
    addStats({stat(1, 1).due(kNow - kDay)});
    auto repo = repository();
    const LearningCard shown = find(*repo, 1);
    const SrsCard before = *shown.stat;
    // The trigger aborts every UPDATE on card_stat, so both the answer and a plain save fail.
    exec(QStringLiteral("CREATE TRIGGER refuse_stat BEFORE UPDATE ON card_stat BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_ANY_THROW(wait(repo->answerCard(shown, 3)));
    EXPECT_EQ(*shown.stat, before);
    EXPECT_ANY_THROW(wait(repo->saveCardStat(1, shown.stat)));
    EXPECT_EQ(*shown.stat, before) << "due is moved only once the row is written";

    exec(QStringLiteral("DROP TRIGGER refuse_stat"));
    // With the trigger gone, the same copy answers once more and reponseNb goes from the stored 2
    // to 3, not 4.
    wait(repo->answerCard(shown, 3));
    const SqlRow row = statRow(1);
    EXPECT_EQ(row.intValue(QStringLiteral("reponseNb")), 3);
    // The previous interval of 3 days is extended by 0.5 and multiplied by the eFactor of 2.5,
    // giving 8.75 days.
    EXPECT_DOUBLE_EQ(row.realValue(QStringLiteral("interval")), (3.0 + 0.5) * 2.5); // lateness one day, halved
    EXPECT_DOUBLE_EQ(row.realValue(QStringLiteral("due")), shown.stat->due);
}

// The read that chooses between insert and update and the writes it chooses are one
// transaction: a save refused half-way writes nothing, not even the restored link.
TEST_F(LearningRepositoryTest, ASaveRefusedHalfWayWritesNothing)
{
    addCards({card(1)});
    addStats({stat(1, 1).due(kNow - kDay)});
    // The link is removed so that the save must both restore it and update the row.
    exec(QStringLiteral("UPDATE card SET card_stat_id = NULL WHERE id = 1"));
    auto repo = repository();
    const LearningCard shown = find(*repo, 1);
    exec(QStringLiteral("CREATE TRIGGER refuse_stat BEFORE UPDATE ON card_stat BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_ANY_THROW(wait(repo->answerCard(shown, 3)));
    // The link stays NULL and reponseNb keeps its stored 2, so the re-link done before the refused
    // update was rolled back too.
    EXPECT_EQ(link(1), std::nullopt);
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("reponseNb")), 2);
}

// Operations that change one thing of a card read earlier (on a card page, a dialogue line)
// must not put back the rest of that old copy: here the card was learnt since. The learning
// stack's ticks are shown in its own tests.
TEST_F(LearningRepositoryTest, ChangesFromAnOldCopyKeepWhatChangedSince)
{
    using Change = std::function<QCoro::Task<void>(LearningRepository &, LearningCard)>;
    struct Case {
        const char *what;
        Change change;
        qint64 tState;
        int favourite;
    };
    // The expected results differ per case. Favourite only sets the flag. Cycling leaves a learnt
    // card at tState 1. Exclusion sets -50 but keeps the counts and interval learnt meanwhile.
    const std::vector<Case> cases = {
        {"favourite", [](LearningRepository &r, LearningCard c) { return r.setFavourite(std::move(c), true); }, 1, 1},
        {"cycle", [](LearningRepository &r, LearningCard c) -> QCoro::Task<void> { co_await r.cycleCardState(std::move(c)); }, 1, 0},
        {"exclusion from the card page", [](LearningRepository &r, LearningCard c) { return r.markCardNoLearn(std::move(c)); }, -50, 0},
    };
    auto repo = repository();
    qint64 id = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ++id;
        addCards({card(id)});
        addStats({stat(id, tstate::toLearn).firstViewTime(kNow - kDay)});
        const LearningCard old = find(*repo, id);
        // The answer goes through a fresh read, so old still holds the toLearn record read before
        // the answer.
        wait(repo->answerCard(find(*repo, id), 3)); // learnt in a session meanwhile
        const SqlRow learnt = statRow(id);

        wait(k.change(*repo, old));
        const SqlRow row = statRow(id);
        EXPECT_EQ(row.intValue(QStringLiteral("tState")), k.tState);
        EXPECT_EQ(row.intValue(QStringLiteral("favourite")), k.favourite);
        EXPECT_EQ(row.intValue(QStringLiteral("reponseNb")), 3);
        EXPECT_DOUBLE_EQ(row.realValue(QStringLiteral("interval")), learnt.realValue(QStringLiteral("interval")));
        EXPECT_EQ(row.realValue(QStringLiteral("firstViewTime")), kNow - kDay);
        EXPECT_EQ(old.stat->tState, k.tState) << "the copy now holds the current record";
        const auto reviews = ids(wait(repo->getLearntCards(100)));
        // The learnt list includes the card only while its tState is not negative, so the excluded
        // card drops out.
        EXPECT_EQ(std::count(reviews.begin(), reviews.end(), id), k.tState >= 0 ? 1 : 0);
    }
}

TEST_F(LearningRepositoryTest, SaveRestoresAMissingLink)
{
    addCards({card(1)});
    addStats({stat(1, 1)});
    exec(QStringLiteral("UPDATE card SET card_stat_id = NULL WHERE id = 1"));
    auto repo = repository();
    // Saving a card whose link column is NULL writes the link back.
    wait(repo->saveCardStat(1, find(*repo, 1).stat));
    EXPECT_EQ(link(1), 1);
}

TEST_F(LearningRepositoryTest, CycleCardStateGoesRoundAndLeavesLearntCards)
{
    addCards({card(1), card(2)});
    addStats({stat(2, 1).firstViewTime(kNow - kDay)});
    auto repo = repository();

    const LearningCard fresh = find(*repo, 1);
    // A card without a row goes to -11 (chosen), with firstViewTime set to the fixed clock.
    EXPECT_EQ(wait(repo->cycleCardState(fresh)), -11);
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("tState")), -11);
    EXPECT_EQ(statRow(1).realValue(QStringLiteral("firstViewTime")), kNow);

    // Each later cycle steps from the stored state: -11 to -50, then -50 to -1000.
    EXPECT_EQ(wait(repo->cycleCardState(find(*repo, 1))), -50);
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("tState")), -50);
    EXPECT_EQ(wait(repo->cycleCardState(find(*repo, 1))), -1000);
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("tState")), -1000);
    EXPECT_EQ(statRow(1).realValue(QStringLiteral("firstViewTime")), kNow);

    // The card as it was first read still counts as never chosen.
    EXPECT_EQ(wait(repo->cycleCardState(fresh)), -11);

    const qint64 logged = loggedChanges(2);
    EXPECT_EQ(wait(repo->cycleCardState(find(*repo, 2))), 1);
    EXPECT_EQ(statRow(2).intValue(QStringLiteral("tState")), 1);
    // A learnt card keeps tState 1, and since no entry is added to new_elem, nothing is written
    // for it.
    EXPECT_EQ(loggedChanges(2), logged);
}

TEST_F(LearningRepositoryTest, FavouriteOnACardWithoutStateCreatesANotChosenRow)
{
    addCards({card(1)});
    auto repo = repository();
    wait(repo->setFavourite(find(*repo, 1), true));
    // The created row has tState -1000, which keeps the card out of both the learn and the review
    // lists while it is listed as a favourite.
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("tState")), -1000);
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("favourite")), 1);
    EXPECT_TRUE(wait(repo->getCardsToLearn(10)).empty());
    EXPECT_TRUE(wait(repo->getCardsToReview(10, kNow + 365 * kDay)).empty());
    EXPECT_EQ(ids(wait(repo->getFavouriteCards(10))), (std::vector<qint64>{1}));

    wait(repo->setFavourite(find(*repo, 1), false));
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("favourite")), 0);
    // Clearing the favourite leaves the row and its -1000 state in place.
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("tState")), -1000);
    EXPECT_TRUE(wait(repo->getFavouriteCards(10)).empty());
}

TEST_F(LearningRepositoryTest, SettingLearnStatesSkipsLearntAndMissingCards)
{
    addCards({card(1), card(2), card(3)});
    addStats({stat(2, 0), stat(3, -50)});
    auto repo = repository();
    NoticeLog log(*db);

    // Card 1 has no row, card 2 is learnt (0), card 3 excluded (-50), and 99 does not exist.
    wait(repo->setCardsLearnState({1, 2, 3, 99}, true));
    processEvents();
    // Card 1 gets a new row at -11 with firstViewTime now and a link. Card 3 moves to -11, and
    // card 2 keeps its learnt state.
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("tState")), -11);
    EXPECT_EQ(statRow(1).realValue(QStringLiteral("firstViewTime")), kNow);
    EXPECT_EQ(statRow(2).intValue(QStringLiteral("tState")), 0);
    EXPECT_EQ(statRow(3).intValue(QStringLiteral("tState")), -11);
    EXPECT_EQ(link(1), 1);
    EXPECT_GE(log.countOf(QStringLiteral("card_stat")), 1);

    wait(repo->setCardsLearnState({1, 2, 3}, false));
    // Unsetting moves non-learnt cards to -1000, and learnt card 2 is still untouched.
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("tState")), -1000);
    EXPECT_EQ(statRow(2).intValue(QStringLiteral("tState")), 0);
    EXPECT_EQ(statRow(3).intValue(QStringLiteral("tState")), -1000);
}

TEST_F(LearningRepositoryTest, SettingLearnStatesIsAllOrNothing)
{
    addCards({card(1), card(2)});
    // The insert for card 2 alone is refused, and that must undo card 1's insert, link and log
    // entry as well.
    exec(QStringLiteral("CREATE TRIGGER refuse_2 BEFORE INSERT ON card_stat WHEN new.card_id = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto repo = repository();
    EXPECT_ANY_THROW(wait(repo->setCardsLearnState({1, 2}, true)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM card_stat")), 0);
    EXPECT_EQ(link(1), std::nullopt);
    EXPECT_EQ(loggedChanges(1), 0);

    // The worker is free again afterwards.
    wait(repo->setCardsLearnState({1}, true));
    EXPECT_EQ(statRow(1).intValue(QStringLiteral("tState")), -11);
}

TEST_F(LearningRepositoryTest, CreateToLearnStatOnlyForCardsWithoutState)
{
    addCards({card(90000001), card(90000002)});
    addStats({stat(90000002, 1)});
    auto repo = repository();
    // 90000001 gets a -11 row. 90000002 keeps its learnt row. 90000003 has no card, so no row is
    // created, giving two rows in all.
    wait(repo->createToLearnStat(90000001));
    wait(repo->createToLearnStat(90000002));
    wait(repo->createToLearnStat(90000003));
    EXPECT_EQ(statRow(90000001).intValue(QStringLiteral("tState")), -11);
    EXPECT_EQ(statRow(90000002).intValue(QStringLiteral("tState")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM card_stat")), 2);
}

TEST_F(LearningRepositoryTest, AReviewBacklogStillGivesTheLowestLevelsFirst)
{
    // Thousands of due cards (a learner back after months) take the other plan: the same rule.
    std::vector<CardSpec> cards;
    std::vector<StatSpec> stats;
    // Levels cycle 2, 3, 4 by id % 3. Ids ending in 000 are level 1, and ids ending in 001 are
    // level 1 pages. Card 3000 is due only in 30 days.
    for (int id = 1; id <= 6500; ++id) {
        CardSpec c = card(id).level(2 + id % 3);
        if (id % 1000 == 0)
            c = card(id).level(1); // the few cards of the lowest level
        if (id % 1000 == 1)
            c = card(id).level(1).typeCard(QStringLiteral("PAGE")); // never listed
        cards.push_back(c);
        stats.push_back(stat(id, 1).due(id == 3000 ? kNow + 30 * kDay : kNow - kDay));
    }
    addCards(cards);
    addStats(stats);
    auto repo = repository();

    const auto batch = ids(wait(repo->getCardsToReview(8, kNow + 3600)));
    ASSERT_EQ(batch.size(), 8u);
    // Level 1: 1000, 2000, 4000, 5000, 6000 (3000 is not due); then level 2 cards.
    EXPECT_EQ(std::vector<qint64>(batch.begin(), batch.begin() + 5), (std::vector<qint64>{1000, 2000, 4000, 5000, 6000}));
    // The remaining three cards must be level 2, that is id % 3 == 0; their order among themselves
    // is not checked.
    for (size_t i = 5; i < batch.size(); ++i)
        EXPECT_EQ((batch[i] % 3) + 2, 2) << batch[i];
}

TEST_F(LearningRepositoryTest, ListsAndCounters)
{
    // The threshold is one hour ahead, so card 2, due in 30 minutes, counts and card 4, due in two
    // hours, does not.
    const double threshold = kNow + 3600;
    addCards({card(1).level(3), card(2).level(1), card(3).level(2), card(4).level(1), card(5).level(1).typeCard(QStringLiteral("PAGE")),
              card(6).level(2), card(7).level(1), card(8).level(4), card(9).level(2).typeCard(QStringLiteral("PAGE_FULL"))});
    addStats({stat(1, 1).due(kNow - kDay),             // due
              stat(2, 0).due(kNow + 1800),             // due within the hour
              stat(3, 2).due(kNow - 2 * kDay),         // due, older learnt state
              stat(4, 1).due(kNow + 2 * 3600),         // not yet due
              stat(5, 1).due(kNow - kDay),             // a page: never listed
              stat(6, -11).firstViewTime(kNow - 100),  // to learn
              stat(7, -11).firstViewTime(kNow - 100),  // to learn, same time, lower level
              stat(8, -11).firstViewTime(kNow - 10),   // to learn, most recent
              stat(9, -50).firstViewTime(kNow - 500)}); // excluded; PAGE_FULL stays in
    auto repo = repository();

    EXPECT_EQ(wait(repo->countCardsToReview(threshold)), 3);
    EXPECT_EQ(wait(repo->countCardsToLearn()), 3);
    // Due cards come lowest level first: 2 (level 1), 3 (level 2), 1 (level 3). A smaller limit
    // keeps the head of that order.
    EXPECT_EQ(ids(wait(repo->getCardsToReview(10, threshold))), (std::vector<qint64>{2, 3, 1}));
    EXPECT_EQ(ids(wait(repo->getCardsToReview(2, threshold))), (std::vector<qint64>{2, 3}));
    // The most recently chosen card comes first. Cards 6 and 7 share a time, and the lower level,
    // card 7, goes first.
    EXPECT_EQ(ids(wait(repo->getCardsToLearn(10))), (std::vector<qint64>{8, 7, 6}));
    EXPECT_EQ(ids(wait(repo->getCardsToLearn(1))), (std::vector<qint64>{8}));
    // Learnt cards are listed whether due or not, in due order: 3, 1, 2, 4. The page 5 is left
    // out.
    EXPECT_EQ(ids(wait(repo->getLearntCards(10))), (std::vector<qint64>{3, 1, 2, 4}));
    EXPECT_EQ(ids(wait(repo->getCardsNoLearn())), (std::vector<qint64>{9}));
    // An id with no card gives nullopt rather than a default card.
    EXPECT_FALSE(wait(repo->findCard(42)).has_value());
}

TEST_F(LearningRepositoryTest, ExcludedCardsAreCappedAt4000)
{
    // 4001 cards are inserted, each with an excluded (-50) row whose firstViewTime equals its id.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4001) "
                        "INSERT INTO card (id, original, level) SELECT i, 'w', 1 FROM n"));
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4001) "
                        "INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, "
                        "previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, nbOK, "
                        "nbKO, tState, favourite) SELECT i, i, 0, 0, 0, 0, 0, 2.5, 2.5, 0, 0, 0, 0, 0, 0, 0, -50, 0 FROM n"));
    auto repo = repository();
    const auto cards = wait(repo->getCardsNoLearn());
    // One card is left out of the 4000, and it is not card 1, which stays first.
    ASSERT_EQ(cards.size(), 4000u);
    EXPECT_EQ(cards.front().card.id, 1);
}

TEST_F(LearningRepositoryTest, VirginCardsFollowLevelObjectiveAndSpecialisation)
{
    // Card 5 (mem tag), 6 (PAGE_GEN), 7 (has a stat row) and 90000000 never appear.
    addCards({card(1).level(0), card(2).level(1), card(3).level(2), card(4).level(std::nullopt), card(5).level(1).tags(QStringLiteral("mem")),
              card(6).level(1).typeCard(QStringLiteral("PAGE_GEN")), card(7).level(1), card(8).level(3).lvlSpeak(0),
              card(9).level(1).tags(QStringLiteral("lvl_travel")), card(90000000).level(1)});
    addStats({stat(7, -1000).favourite(1)});

    auto general = repository(false);
    // Cards are ordered by level with no level last: 1 (0), 2 and 9 (1), 3 (2), 8 (3), 4. The
    // limit 2 keeps 1 and 2.
    EXPECT_EQ(ids(wait(general->getVirginCards(20, 0, QStringLiteral("travel")))), (std::vector<qint64>{1, 2, 9, 3, 8, 4}));
    EXPECT_EQ(ids(wait(general->getVirginCards(2, 0, QStringLiteral("travel")))), (std::vector<qint64>{1, 2}));
    // Speaking levels replace levels; study pushes travel cards at or above the level five up.
    EXPECT_EQ(ids(wait(general->getVirginCards(20, 0, QStringLiteral("speak")))), (std::vector<qint64>{1, 8, 2, 9, 3, 4}));
    // With a second argument of 1, the level 0 card 1 is no longer offered.
    EXPECT_EQ(ids(wait(general->getVirginCards(20, 1, QStringLiteral("study")))), (std::vector<qint64>{2, 3, 8, 9, 4}));

    // A specialised course starts at level 1 and takes the newest cards first.
    auto specialised = repository(true);
    // The specialised order drops level 0 and lists 9 before 2 within level 1.
    EXPECT_EQ(ids(wait(specialised->getVirginCards(20, 0, std::nullopt))), (std::vector<qint64>{9, 2, 3, 8, 4}));
}

TEST_F(LearningRepositoryTest, LevelOverview)
{
    // Only the level_ ids name levels. levelx and food give no entry, and a NULL name or
    // description reads as an empty string.
    exec(QStringLiteral("INSERT INTO category (id, name, description, priority) VALUES "
                        "('level_2', 'Deux', NULL, 2), ('level_1', 'Un', 'Premier', 1), ('level_3', NULL, NULL, 3), "
                        "('levelx', 'Pas un niveau', NULL, 0), ('food', 'Cuisine', NULL, 0)"));
    std::vector<CardSpec> cards;
    for (qint64 i = 1; i <= 9; ++i)
        cards.push_back(card(i).level(1).row(10 - i).original(i == 4 ? QString() : QStringLiteral("w%1").arg(i)));
    cards.push_back(card(20).level(2));
    cards.push_back(card(30).level(3).original(QStringLiteral("a")));
    cards.push_back(card(31).level(3).original(QStringLiteral("b")));
    cards.push_back(card(32).level(3).typeCard(QStringLiteral("PAGE")));
    addCards(cards);
    addStats({stat(1, 1), stat(2, 2), stat(3, 0), stat(5, -11), stat(30, 2)});

    auto repo = repository();
    const auto levels = wait(repo->levelCards(0, QStringLiteral("travel")));
    ASSERT_EQ(levels.size(), 2u); // level 2 has a single card
    // Samples follow the row numbers, so w9 comes first, and card 4's empty original gives no
    // sample.
    EXPECT_EQ(levels[0], (LevelCard{1, QStringLiteral("Un"), QStringLiteral("Premier"), 2, 9,
                                    {QStringLiteral("w9"), QStringLiteral("w8"), QStringLiteral("w7"), QStringLiteral("w6"),
                                     QStringLiteral("w5"), QStringLiteral("w3"), QStringLiteral("w2")}}));
    // Level 3 counts its two non-page cards. Page 32 is not counted.
    EXPECT_EQ(levels[1], (LevelCard{3, QString(), QString(), 1, 2, {QStringLiteral("a"), QStringLiteral("b")}}));

    auto specialised = repository(true);
    const auto byId = wait(specialised->levelCards(0, std::nullopt));
    ASSERT_EQ(byId.size(), 2u);
    EXPECT_EQ(byId[0].samples.first(), QStringLiteral("w9"));
    // The specialised repository orders samples by id descending: b (card 31) before a (card 30).
    EXPECT_EQ(byId[1].samples, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
}

namespace {
// Course provider that always builds the same course with no specialisation, so the provider under
// test can be rebuilt from it.
class FixedCourse : public CurrentCourse {
public:
    Course build() override { return Course(QStringLiteral("en")); }
};
} // namespace

TEST_F(LearningRepositoryTest, ProviderFollowsTheDatabaseAndTheSpecialisation)
{
    // The database holder is overridden to hand back the fixture's database, so the repository
    // built by the provider can be compared with it.
    ProviderContainer container({databaseHolderProvider.overrideWith([this] { return std::make_unique<DbHolder>(db); }),
                                 courseProvider.overrideWith([] { return std::make_unique<FixedCourse>(); })});
    const LearningRepositoryPtr first = container.read(learningRepositoryProvider);
    EXPECT_EQ(first->database(), db);
    EXPECT_FALSE(first->hasSpecialization());

    container.readNotifier(courseProvider).set(Course(QStringLiteral("es")));
    // A course change that keeps the specialisation unset returns the very same repository.
    EXPECT_EQ(container.read(learningRepositoryProvider), first);

    container.readNotifier(courseProvider).set(Course(QStringLiteral("en"), QStringLiteral("varco")));
    const LearningRepositoryPtr second = container.read(learningRepositoryProvider);
    // Setting a specialisation builds a new repository that reports it.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->hasSpecialization());
}
