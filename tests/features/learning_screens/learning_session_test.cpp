/*
 * Tests LearningSession from start to end: the order in which review cards come and come back, the
 * counts in its state, the database work each answer costs, the end-of-session steps, and how a
 * failed save or failed end work is handled. openSession builds the container with a recording
 * sync controller and keeps the session provider watched, as its screen would. It also appends to
 * events every table notice other than card and card_stat, and, at each reminder refresh, the
 * number of sync requests made so far, so one list shows the order of the end steps. Verdict 1
 * fails a card, and verdicts 2, 3 and 4 pass it.
 */
#include "features/learning_screens/learning_session.h"

#include "core/log.h"
#include "features/course_database/settings_repository.h"
#include "features/learning/learning_counters.h"
#include "features/learning_screens/review_quota.h"
#include "features/learning_screens/session_fixture.h"
#include "features/progress/progress_providers.h"
#include "support/database_traffic.h"
#include "support/moving_account.h"
#include "support/recording_sync_controller.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolva;
using namespace tolva::test;

namespace {

class LearningSessionTest : public SessionTest {
protected:
    double nowSeconds() const { return double(clock->nowMs()) / 1000.0; }

    // Cards first..last, learnt and due an hour ago.
    void addDueCards(int first, int last)
    {
        std::vector<CardSpec> cards;
        std::vector<StatSpec> stats;
        for (int id = first; id <= last; ++id) {
            // Each original is "w" followed by the id, so a card can be found again by its text,
            // as the exchange test does after its id moves.
            cards.push_back(card(id).original(QStringLiteral("w%1").arg(id)));
            // An hour before now, so each card is due for review when the session starts.
            stats.push_back(stat(id, tstate::passed).due(nowSeconds() - 3600));
        }
        addCards(cards);
        addStats(stats);
    }

    // Makes the container, keeps the session watched as its screen would, and tracks the
    // table notices in the event log.
    LearningSession &openSession(bool prototype = false)
    {
        makeContainer(prototype, {recordingSyncControllerOverride()});
        // Closing screen lets the provider go, as ClosedScreenKeepsItsStateButTheEndStillRuns
        // does.
        screen = container->listen(learningSessionProvider, [](const LearningSessionState &) {});
        // The lambda keeps its own copy of events instead of capturing this.
        auto log = events;
        tables = db->tableUpdates().listen({}, [log](const QSet<QString> &written) {
            // The tables named in one notice are logged in sorted order.
            QStringList names(written.begin(), written.end());
            names.sort();
            for (const QString &t : names) {
                // Every answer writes card and card_stat, so they are left out and events holds
                // only the end-of-session tables.
                if (t != QStringLiteral("card_stat") && t != QStringLiteral("card"))
                    log->push_back(t);
            }
        });
        // The cast throws std::bad_cast unless the container's notifications object is a
        // RecordingNotifications.
        auto &notifications = dynamic_cast<RecordingNotifications &>(container->readNotifier(notificationsProvider));
        // Logging the sync request count at each refresh shows whether the reminders came before
        // synchronisation was requested: "sync requests: 0" means before.
        notifications.onRefresh = [this] {
            events->push_back(QStringLiteral("sync requests: %1").arg(recordingSyncController(*container).backgroundRequests));
        };
        return container->readNotifier(learningSessionProvider);
    }
    const LearningSessionState &state() { return container->read(learningSessionProvider); }
    // Returns -1 when no card is current, as after the end.
    qint64 currentId() { return state().current ? state().current->card.id : -1; }
    int syncRequests() { return recordingSyncController(*container).backgroundRequests; }
    // Counts the notices of the notifications table in events.
    int notificationRefreshes() { return int(std::count(events->begin(), events->end(), QStringLiteral("notifications"))); }

    std::optional<QString> statValue(const QString &name)
    {
        // Gives the newest row of that statistic by date, or nothing when none was written.
        const auto rows = select(QStringLiteral("SELECT value FROM stat WHERE name = ? ORDER BY date DESC LIMIT 1"), {name});
        return rows.empty() ? std::nullopt : rows.front().optText(QStringLiteral("value"));
    }

    ProviderSubscription screen;
    TableSubscription tables;
};

// A verdict to give and the remaining count expected right after it.
struct Step {
    int verdict;
    int remainingAfter;
};

TEST_F(LearningSessionTest, FailedCardComesBackAfterThePassAndTheEndRunsOnce)
{
    addDueCards(1, 3);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    EXPECT_EQ(state().mode, SessionMode::review);
    EXPECT_EQ(state().remaining, 3);
    EXPECT_EQ(state().reviewTotal, 3);

    std::vector<qint64> shown;
    // With three due cards, verdict 1 fails the first one and remaining stays 3, because that card
    // will come back. The next two pass, giving 2 then 1, and the failed card then passes, giving
    // 0.
    const std::vector<Step> steps = {{1, 3}, {3, 2}, {3, 1}, {3, 0}};
    for (const Step &step : steps) {
        shown.push_back(currentId());
        // Checked before each answer, so no end work may run before the fourth.
        EXPECT_EQ(notificationRefreshes(), 0) << "no end-of-session work before the last answer";
        await(session.answer(step.verdict));
        EXPECT_EQ(state().remaining, step.remainingAfter);
    }
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[3], shown[0]);
    EXPECT_TRUE(state().done);
    EXPECT_FALSE(state().current);
    EXPECT_EQ(state().answered, 4);
    EXPECT_EQ(state().failed, 1);
    EXPECT_EQ(state().successCount, 3);

    // Game Center is submitted to last; waiting for it and then processing events lets the rest of
    // the end work arrive.
    processUntil([&] { return gameCenter->submittedTo(game_center_ids::cardsReviewed); });
    processEvents();
    EXPECT_EQ(notificationRefreshes(), 1);
    EXPECT_EQ(syncRequests(), 1);
    EXPECT_TRUE(gameCenter->submittedTo(game_center_ids::weeklyReviewed));
    // Three distinct cards were reviewed, though four answers were given.
    EXPECT_EQ(gameCenter->scores[game_center_ids::cardsReviewed], 3) << "the session's reviewed cards join the total";
}

// A verdict is saved in one job to the database worker (the moves of an exchange read in it)
// with one event back, its table notice inside; what the next card needs then (the counters
// that the navigation watches) takes one more of each.
TEST_F(LearningSessionTest, AnAnswerAndTheNextCardTakeOneJobAndOneEventEach)
{
    addDueCards(1, 4);
    auto &session = openSession();
    // The navigation watches these counters, so watching them here makes the next card cost what
    // it costs on the screen.
    auto counters = container->listen(learningCountsProvider, [](const AsyncValue<LearningCounts> &) {});
    await(session.start(SessionMode::review));
    // The start's own traffic is settled first, so it does not count against the first answer.
    ASSERT_TRUE(settleDatabase(databaseTraffic()));
    // A failing verdict 1 must cost the same as the passing ones.
    for (const int verdict : {3, 1, 4}) {
        const DatabaseTraffic before = databaseTraffic();
        DatabaseTraffic saved;
        bool done = false;
        // A named lambda: the coroutine reads its captures from it while it runs.
        const auto answer = [&]() -> QCoro::Task<void> {
            co_await session.answer(verdict);
            saved = databaseTraffic();
            done = true;
        };
        // The task is kept alive while processUntil drives the event loop until the answer is
        // done.
        auto answering = answer();
        ASSERT_TRUE(processUntil([&] { return done; }));
        // Waits for the traffic that follows the save, the work for the next card, to end.
        ASSERT_TRUE(settleDatabase(saved));
        // Traffic is split at the moment the answer returned: what came before it is the save, and
        // what came after is the next card.
        const DatabaseTraffic save = saved - before;
        const DatabaseTraffic nextCard = databaseTraffic() - saved;
        EXPECT_EQ(save.jobs, 1u) << "verdict " << verdict;
        EXPECT_EQ(save.events, 1u) << "verdict " << verdict;
        EXPECT_EQ(nextCard.jobs, 1u) << "verdict " << verdict;
        EXPECT_EQ(nextCard.events, 1u) << "verdict " << verdict;
    }
    EXPECT_EQ(state().answered, 3);
}

// The counters follow the notices of the tables an answer writes: an answer, the one that ends
// the session included, computes the cards to learn and to review again once, and the progress
// counters at most once per notice (notices that come together count once), never once more.
TEST_F(LearningSessionTest, AnAnswerRefreshesTheCountersOnce)
{
    addDueCards(1, 2);
    auto &session = openSession();
    int countsBuilds = 0;
    int progressBuilds = 0;
    // Each computation shows first as a refresh of the value seen before.
    auto counts = container->listen(learningCountsProvider, [&](const AsyncValue<LearningCounts> &v) {
        countsBuilds += v.isRefreshing() ? 1 : 0;
    });
    auto progress = container->listen(progressCountersProvider, [&](const AsyncValue<ProgressCounters> &v) {
        progressBuilds += v.isRefreshing() ? 1 : 0;
    });
    int notices = 0;
    // Counts the notices of the three tables that an answer or the end writes; a notice naming
    // several of them counts once.
    auto writes = db->tableUpdates().listen({QStringLiteral("card_stat"), QStringLiteral("stat"), QStringLiteral("variable")},
                                            [&](const QSet<QString> &) { ++notices; });
    await(session.start(SessionMode::review));
    ASSERT_TRUE(settleDatabase(databaseTraffic()));
    // With two due cards the second answer ends the session, so the end's extra writes fall in the
    // second round.
    for (const char *answer : {"an answer within the session", "the answer that ends the session"}) {
        // All three counters restart from zero for each answer.
        countsBuilds = progressBuilds = notices = 0;
        const DatabaseTraffic before = databaseTraffic();
        await(session.answer(3));
        // Counting waits until all traffic after this answer has ended.
        ASSERT_TRUE(settleDatabase(before)) << answer;
        EXPECT_EQ(countsBuilds, 1) << answer;
        EXPECT_GE(progressBuilds, 1) << answer;
        EXPECT_LE(progressBuilds, notices) << answer;
    }
    EXPECT_TRUE(state().done);
}

TEST_F(LearningSessionTest, CardsFailedInAPassComeBackLastFailedFirst)
{
    addDueCards(1, 3);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    // Card a fails, then b fails, then the third card passes. The pass ends the first run, and b,
    // failed last, comes back before a.
    const qint64 a = currentId();
    await(session.answer(1));
    const qint64 b = currentId();
    await(session.answer(1));
    await(session.answer(3));
    EXPECT_EQ(currentId(), b);
    await(session.answer(3));
    EXPECT_EQ(currentId(), a);
    // Verdict 4 passes a, the last card still failed, and ends the session.
    await(session.answer(4));
    EXPECT_TRUE(state().done);
}

TEST_F(LearningSessionTest, ASessionEndsOnlyOnAPass)
{
    addDueCards(1, 1);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    // Each fail puts the only card back as current. Verdict 2 then passes it and ends the session,
    // with three fails counted.
    for (int i = 0; i < 3; ++i) {
        await(session.answer(1));
        EXPECT_EQ(currentId(), 1);
        EXPECT_FALSE(state().done);
    }
    await(session.answer(2));
    EXPECT_TRUE(state().done);
    EXPECT_EQ(state().failed, 3);
}

TEST_F(LearningSessionTest, EmptySessionIsDoneAtOnceWithoutEndWork)
{
    auto &session = openSession();
    // No card is due, so the session is done as soon as it starts.
    await(session.start(SessionMode::review));
    EXPECT_TRUE(state().done);
    EXPECT_EQ(state().remaining, 0);
    // An answer with no current card is ignored: nothing is counted and no end work runs.
    await(session.answer(3));
    processEvents();
    EXPECT_EQ(notificationRefreshes(), 0);
    EXPECT_EQ(syncRequests(), 0);
    EXPECT_EQ(state().answered, 0);
}

// The end-of-session work runs in its order: statistics (reviewed cards, thinking time, last
// review date, card counts), quota, then reminders before synchronisation, then Game Center.
TEST_F(LearningSessionTest, EndOfReviewSessionRunsItsStepsInOrder)
{
    addDueCards(1, 2);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    // Two seconds before each answer give 4 seconds of thinking time in the statistics.
    clock->advance(2000);
    await(session.answer(3));
    clock->advance(2000);
    await(session.answer(3));
    processEvents();
    // The statistics commit as one job: both of their tables are announced together, in no
    // set order between them. Game Center's reads, which follow, may add the streak's variable.
    ASSERT_GE(events->size(), 5u);
    EXPECT_EQ(QSet<QString>({events->at(0), events->at(1)}), (QSet<QString>{QStringLiteral("stat"), QStringLiteral("variable")}));
    // After the statistics come the quota in local_param, the notifications table, and then the
    // refresh's note that no sync request had been made yet.
    const std::vector<QString> after(events->begin() + 2, events->begin() + 5);
    const std::vector<QString> expected = {QStringLiteral("local_param"), QStringLiteral("notifications"), QStringLiteral("sync requests: 0")};
    EXPECT_EQ(after, expected);
    // The one sync request comes after the reminders.
    EXPECT_EQ(syncRequests(), 1);
    processUntil([&] { return gameCenter->submittedTo(game_center_ids::cardsKnown); });
    EXPECT_EQ(gameCenter->scores[game_center_ids::cardsKnown], 2);
    EXPECT_TRUE(container->read(reviewQuotaUsedProvider));
}

TEST_F(LearningSessionTest, LearnSessionSchedulesItsCardsWithoutQuotaOrReviewedCount)
{
    addCards({card(1), card(2), card(3)});
    addStats({stat(1, tstate::toLearn), stat(2, tstate::toLearn), stat(3, tstate::toLearn)});
    auto &session = openSession();
    // reviewTotal stays empty outside review mode.
    await(session.start(SessionMode::learnNewCards));
    EXPECT_EQ(state().remaining, 3);
    EXPECT_FALSE(state().reviewTotal);
    for (int i = 0; i < 3; ++i)
        await(session.answer(3));
    processEvents();
    // Each of the three cards to learn is saved with tState 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE tState = 1")), 3);
    // A learning session writes no reviewed count, but it does write the known count.
    EXPECT_FALSE(statValue(QStringLiteral("nbCardReviewed")));
    EXPECT_EQ(statValue(QStringLiteral("nbCardKnown")), QStringLiteral("3"));
    EXPECT_FALSE(container->read(reviewQuotaUsedProvider));
    processUntil([&] { return gameCenter->submittedTo(game_center_ids::weeklyLearned); });
    EXPECT_EQ(gameCenter->scores[game_center_ids::cardsKnown], 3);
    EXPECT_FALSE(gameCenter->submittedTo(game_center_ids::cardsReviewed)) << "a learning session leaves the reviewed total alone";
}

TEST_F(LearningSessionTest, ThinkingTimeIsClampedToAMinute)
{
    addDueCards(1, 2);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    const qint64 first = currentId();
    // Three minutes of thinking are cut to 60 seconds.
    clock->advance(3 * 60 * 1000);
    await(session.answer(3));
    const qint64 second = currentId();
    // Under a minute, 0.4 seconds is kept as it is.
    clock->advance(400);
    await(session.answer(3));
    const auto thinking = [&](qint64 id) {
        return select(QStringLiteral("SELECT thinkingDuration FROM card_stat WHERE card_id = ?"), {id}).front().realValue(
            QStringLiteral("thinkingDuration"));
    };
    EXPECT_DOUBLE_EQ(thinking(first), 60.0);
    EXPECT_DOUBLE_EQ(thinking(second), 0.4);
    processEvents();
    // The statistic sums 60 and 0.4 and is written as "60", without the fraction.
    EXPECT_EQ(statValue(QStringLiteral("reviewThinkingTime")), QStringLiteral("60"));
}

TEST_F(LearningSessionTest, StepModesOrderFilterAndMoveWithoutStoring)
{
    std::vector<CardSpec> specs;
    for (int id = 1; id <= 20; ++id)
        specs.push_back(card(id));
    // Of the three typed cards, write mode drops PRONPAIR and LONG_CONJUGATION and keeps VERB, so
    // 23 given cards leave 21.
    specs.push_back(card(21).typeCard(QStringLiteral("PRONPAIR")));
    specs.push_back(card(22).typeCard(QStringLiteral("LONG_CONJUGATION")));
    specs.push_back(card(23).typeCard(QStringLiteral("VERB")));
    addCards(specs);
    auto &session = openSession();
    const LearningRepositoryPtr repo = container->read(learningRepositoryProvider);
    std::vector<LearningCard> cards;
    // Every id exists, so each optional from findCard is dereferenced.
    for (qint64 id = 1; id <= 23; ++id)
        cards.push_back(*await(repo->findCard(id)));

    await(session.start(SessionMode::listenRepeat, cards));
    std::vector<qint64> order;
    while (!state().done) {
        order.push_back(currentId());
        // answerPractice moves on synchronously, so the loop ends as soon as the last card is
        // answered.
        session.answerPractice();
    }
    std::vector<qint64> given(23);
    std::iota(given.begin(), given.end(), 1);
    EXPECT_EQ(order, given) << "listen and repeat keeps the given order";

    await(session.start(SessionMode::write, cards));
    EXPECT_EQ(state().remaining, 21) << "pronunciation and long conjugation cards are dropped";
    order.clear();
    while (!state().done) {
        order.push_back(currentId());
        session.answerPractice();
    }
    EXPECT_EQ(std::count(order.begin(), order.end(), 21) + std::count(order.begin(), order.end(), 22), 0);
    EXPECT_NE(order, std::vector<qint64>(given.begin(), given.begin() + 20)) << "the other modes shuffle";

    await(session.start(SessionMode::memorize, cards));
    const qint64 first = currentId();
    // Practising the first card again keeps it in the session: remaining stays 23 and it counts as
    // failed.
    session.answerPractice(true);
    EXPECT_EQ(state().remaining, 23);
    EXPECT_EQ(state().failed, 1);
    EXPECT_EQ(state().successCount, 0);
    await(session.answer(3)); // no scheduler in a step session
    EXPECT_EQ(state().answered, 1);
    // Twenty-two practice answers go through the other cards, after which the card practised again
    // comes last.
    for (int i = 0; i < 22; ++i)
        session.answerPractice();
    EXPECT_EQ(currentId(), first) << "a card practised again comes back at the end";
    session.answerPractice();
    EXPECT_TRUE(state().done);
    EXPECT_EQ(state().successCount, 23);
    // Step sessions store nothing, so card_stat has no row after 23 cards.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM card_stat")), 0);
    processEvents();
    EXPECT_EQ(notificationRefreshes(), 0);
}

TEST_F(LearningSessionTest, PracticeAnswerInASchedulerSessionChangesNothing)
{
    addDueCards(1, 2);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    const qint64 shown = currentId();
    // A practice answer in review mode does nothing, while flip still turns the card.
    session.answerPractice();
    session.flip();
    EXPECT_TRUE(state().flipped);
    EXPECT_EQ(currentId(), shown);
    EXPECT_EQ(state().answered, 0);
    // The scheduled answer moves on to the next card, which shows its front.
    await(session.answer(3));
    EXPECT_FALSE(state().flipped) << "the next card shows its front";
}

TEST_F(LearningSessionTest, FailedSaveLeavesTheCardCurrent)
{
    addDueCards(1, 2);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    const qint64 shown = currentId();
    // With card_stat dropped the save fails, so answer throws.
    exec(QStringLiteral("DROP TABLE card_stat"));
    EXPECT_ANY_THROW(await(session.answer(3)));
    // The failed save leaves the same card current and moves no count.
    EXPECT_EQ(currentId(), shown);
    EXPECT_EQ(state().answered, 0);
    EXPECT_EQ(state().remaining, 2);
}

// A verdict whose save failed is sent again by the screen: it must count once.
TEST_F(LearningSessionTest, AnswerRetriedAfterAFailedSaveCountsOnce)
{
    addDueCards(1, 1);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    // The trigger aborts every update of card_stat, so the save fails while the table remains.
    exec(QStringLiteral("CREATE TRIGGER refuse_stat BEFORE UPDATE ON card_stat BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_ANY_THROW(await(session.answer(3)));
    ASSERT_TRUE(state().current);
    // reponseNb 2 and interval 3 are the values addStats wrote.
    EXPECT_EQ(state().current->stat->reponseNb, 2) << "the shown record is as it was read";
    EXPECT_DOUBLE_EQ(state().current->stat->interval, 3.0);

    exec(QStringLiteral("DROP TRIGGER refuse_stat"));
    // The retry starts from the record as it was read. reponseNb and nbOK rise from 2 to 3, and
    // the 3-day interval grows once, so the failed attempt left no trace.
    await(session.answer(3));
    const SqlRow row = select(QStringLiteral("SELECT * FROM card_stat WHERE card_id = 1")).at(0);
    EXPECT_EQ(row.intValue(QStringLiteral("reponseNb")), 3);
    EXPECT_EQ(row.intValue(QStringLiteral("nbOK")), 3);
    const double interval = row.realValue(QStringLiteral("interval"));
    EXPECT_GT(interval, 7.0);
    EXPECT_LT(interval, 8.0) << "one good verdict on a 3-day interval";
}

// A double tap sends the same verdict twice before the first is saved: the second is ignored.
TEST_F(LearningSessionTest, AnswerSentWhileTheLastOneIsSavingIsIgnored)
{
    addDueCards(1, 2);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    const qint64 first = currentId();
    // Both tasks start before either is awaited, as a double tap sends them.
    auto pressed = session.answer(3);
    auto pressedAgain = session.answer(3);
    // The second press completes without error and without effect.
    EXPECT_NO_THROW(await(std::move(pressedAgain)));
    await(std::move(pressed));
    EXPECT_EQ(state().answered, 1);
    EXPECT_EQ(state().remaining, 1);
    // Of two cards, one was answered, so the other one is current next.
    EXPECT_EQ(currentId(), first == 1 ? 2 : 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT reponseNb FROM card_stat WHERE card_id = ?"), {first}), 3);
    // 3 for the answered card plus 2 for the untouched one: only one write happened.
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(reponseNb) FROM card_stat")), 5);

    // Once the first save is done, a new press is taken, and it ends the session.
    await(session.answer(3)); // the next press is taken
    EXPECT_TRUE(state().done);
}

// The verdict that ends a session is saved before the end-of-session work: a failure of that
// work is logged once and does not make the answer fail.
TEST_F(LearningSessionTest, EndOfSessionFailureKeepsTheSavedAnswer)
{
    addDueCards(1, 1);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    // Without the stat table, the end's statistics fail to save.
    exec(QStringLiteral("DROP TABLE stat"));
    LogCapture logs;
    EXPECT_NO_THROW(await(session.answer(3)));
    EXPECT_TRUE(state().done);
    EXPECT_EQ(state().answered, 1);
    // tState 1 shows that the verdict was saved before the end work ran.
    EXPECT_EQ(scalar(QStringLiteral("SELECT tState FROM card_stat WHERE card_id = 1")), 1);
    const auto errors = logs.withTag(QStringLiteral("learning"));
    // The end's failure is logged once, tagged learning, at Error level.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, LogLevel::Error);
    processEvents();
    EXPECT_EQ(syncRequests(), 1) << "the saved answers are still synchronised";
    EXPECT_EQ(notificationRefreshes(), 1);
}

// A learner who quits as soon as the end shows: the database closes right then. The end's
// statistics and quota were sent before, so the close finds them written, all of them.
TEST_F(LearningSessionTest, ADatabaseClosedAsTheEndShowsKeepsTheWholeEnd)
{
    addDueCards(1, 2);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    clock->advance(2000);
    await(session.answer(3));
    clock->advance(2000);
    std::optional<QCoro::Task<void>> closing;
    // This listener sees every state and starts closing the database once, at the first done
    // state, as a learner quitting there would.
    auto quitting = container->listen(learningSessionProvider, [&](const LearningSessionState &s) {
        if (s.done && !closing)
            closing.emplace(db->close());
    });
    LogCapture logs;
    await(session.answer(3));
    ASSERT_TRUE(closing);
    // Awaiting the close lets it finish the writes that were sent before it.
    await(std::move(*closing));
    EXPECT_TRUE(logs.withTag(QStringLiteral("learning")).empty());

    // A new connection to the same file reads what reached the disk.
    SqlDatabase file(DatabaseConnection::openFile(_dir.filePath(QStringLiteral("course.db"))));
    const auto value = [&](const char *sql) {
        const SqlRows rows = await(file.customSelect(QString::fromLatin1(sql)));
        return rows.empty() ? std::nullopt : rows.front().at(0).toOptionalText();
    };
    // The clock did not move after the last answer, so the end's dates equal the current time in
    // milliseconds.
    const QString now = QString::number(clock->nowMs());
    EXPECT_EQ(value("SELECT value FROM stat WHERE name = 'nbCardReviewed'"), QStringLiteral("2"));
    // Two answers after 2 seconds each give 4 seconds.
    EXPECT_EQ(value("SELECT value FROM stat WHERE name = 'reviewThinkingTime'"), QStringLiteral("4"));
    EXPECT_EQ(value("SELECT value FROM stat WHERE name = 'nbCardKnown'"), QStringLiteral("2"));
    EXPECT_EQ(value("SELECT value FROM variable WHERE name = 'lastReviewDate'"), now);
    EXPECT_EQ(value("SELECT value FROM local_param WHERE name = 'reviewQuotaUsedAt'"), now);
    await(file.close());
}

TEST_F(LearningSessionTest, ClosedScreenKeepsItsStateButTheEndStillRuns)
{
    addDueCards(1, 1);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    // The answer is still in flight when the screen closes.
    auto answering = session.answer(3);
    screen.close();
    processEvents();
    // With no listener left, the session provider is gone.
    EXPECT_FALSE(container->exists(learningSessionProvider));
    await(std::move(answering));
    processEvents();
    // The end still ran: one sync request was made and the card was saved with tState 1.
    EXPECT_EQ(syncRequests(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT tState FROM card_stat WHERE card_id = 1")), 1);
}

TEST(ReviewHeaderLabel, CountsWhatIsLeftUnderWhatMayStillBeTaken)
{
    struct Case {
        std::optional<int> reviewTotal;
        int remaining;
        int answered;
        int cap;
        const char *label;
    };
    // These cases fit a label equal to limitedReviewCountLabel of what is left, clamped at 0,
    // under what may still be taken, which is cap minus answered, clamped at 0. What is left is
    // reviewTotal minus answered when reviewTotal is set, and remaining otherwise. For example, 45
    // - 5 = 40 left under 20 - 5 = 15 gives "15+", and 30 - 25 = 5 left under 20 - 25, clamped to
    // 0, gives "0+".
    const std::vector<Case> cases = {
        {45, 0, 5, 20, "15+"}, {12, 0, 5, 20, "7"}, {std::nullopt, 8, 2, 20, "8"}, {std::nullopt, 8, 2, 5, "3+"},
        {3, 0, 5, 20, "0"},    {30, 0, 25, 20, "0+"},
    };
    for (const Case &c : cases) {
        LearningSessionState s;
        s.reviewTotal = c.reviewTotal;
        s.remaining = c.remaining;
        s.answered = c.answered;
        EXPECT_EQ(s.reviewHeaderLabel(c.cap), QString::fromUtf8(c.label));
    }
    // The label is the count itself up to the limit; above it, the label is the limit followed by
    // "+".
    EXPECT_EQ(limitedReviewCountLabel(50, 50), QStringLiteral("50"));
    EXPECT_EQ(limitedReviewCountLabel(51, 50), QStringLiteral("50+"));
}

TEST(EndsLesson, OnlySchedulerSessionsWithCards)
{
    // Only review and learnNewCards sessions with at least one card end a lesson.
    EXPECT_TRUE(endsLesson(SessionMode::review, 1));
    EXPECT_TRUE(endsLesson(SessionMode::learnNewCards, 3));
    EXPECT_FALSE(endsLesson(SessionMode::review, 0));
    EXPECT_FALSE(endsLesson(SessionMode::memorize, 5));
    EXPECT_FALSE(endsLesson(SessionMode::listenRepeat, 5));
}

// A learner's whole review session through the public interfaces only.
TEST_F(LearningSessionTest, WholeReviewSessionLeavesCardStatesAndStatistics)
{
    addDueCards(1, 6);
    // The per-session cap of 5 leaves one of the six due cards for later.
    setLocalParam(settings_keys::maxCardsToReviewPerSession, QStringLiteral("5"));
    auto &session = openSession();
    EXPECT_EQ(await(container->readFuture(learningCountsProvider)).toReview, 6);

    await(session.start(SessionMode::review));
    EXPECT_EQ(state().remaining, 5) << "the review batch";
    EXPECT_EQ(state().reviewTotal, 6);
    // Six cards to review under a cap of 5 give "5+".
    EXPECT_EQ(state().reviewHeaderLabel(5), QStringLiteral("5+"));
    while (!state().done) {
        session.flip();
        // Three seconds per card over five cards give the 15 seconds of thinking time checked
        // below.
        clock->advance(3000);
        await(session.answer(3));
    }
    processEvents();

    // The five answered cards are passed and due more than a day from now.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE tState = 1 AND due > ?"), {nowSeconds() + 86400}), 5);
    EXPECT_EQ(statValue(QStringLiteral("nbCardReviewed")), QStringLiteral("5"));
    EXPECT_EQ(statValue(QStringLiteral("reviewThinkingTime")), QStringLiteral("15"));
    // The known count covers all six passed cards, including the one not reviewed.
    EXPECT_EQ(statValue(QStringLiteral("nbCardKnown")), QStringLiteral("6"));
    EXPECT_EQ(statValue(QStringLiteral("nbCardMature")), QStringLiteral("0"));
    EXPECT_EQ(select(QStringLiteral("SELECT value FROM variable WHERE name = 'lastReviewDate'")).front().textValue(QStringLiteral("value")),
              QString::number(clock->nowMs()));
    EXPECT_EQ(localParam(settings_keys::reviewQuotaUsedAt), QString::number(clock->nowMs()));
    // The one card over the cap is still to review.
    EXPECT_EQ(await(container->readFuture(learningCountsProvider)).toReview, 1);
}

} // namespace

TEST_F(LearningSessionTest, AnAnswerAfterAnExchangeMovedTheCardGoesToTheMovedCard)
{
    // Two own cards due; the account has another device's card under the first one's id.
    addDueCards(90000001, 90000002);
    // One user_card row per card, each with en equal to that card's original.
    exec(QStringLiteral("INSERT INTO user_card (id, en, fr) VALUES (90000001, 'w90000001', 'x'), (90000002, 'w90000002', 'y')"));
    // Returns the reponseNb of the card_stat row for an id, or -1 when that id has none.
    const auto answers = [&](qint64 id) {
        const auto rows = select(QStringLiteral("SELECT reponseNb FROM card_stat WHERE card_id = ?"), {id});
        return rows.empty() ? -1 : rows.front().intValue(QStringLiteral("reponseNb"));
    };
    // This is 2, as addStats wrote.
    const qint64 before = answers(90000001);
    auto &session = openSession();
    await(session.start(SessionMode::review));
    ASSERT_EQ(state().remaining, 2);

    MovingAccount account(90000001);
    // The exchange moves the first card to a new id while the session still holds it under the old
    // one.
    ASSERT_TRUE(account.exchange(db).ok);
    // The moved card is found by its text, since its id changed.
    const qint64 moved = select(QStringLiteral("SELECT id FROM user_card WHERE en = 'w90000001'")).at(0).intValue(QStringLiteral("id"));
    ASSERT_NE(moved, 90000001);

    await(session.answer(3));
    await(session.answer(3));
    EXPECT_TRUE(state().done);
    // The answer given under the old id was saved on the moved card, and the old id no longer has
    // a stat row.
    EXPECT_EQ(answers(moved), before + 1);
    EXPECT_EQ(answers(90000001), -1) << "the answer went to the other device's card";
    EXPECT_EQ(answers(90000002), before + 1);
}
