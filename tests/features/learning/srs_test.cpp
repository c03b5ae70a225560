/*
 * Tests for the spaced-repetition scheduler: how a card's interval, due time, ease factor,
 * counters, state and durations change with each answer, and how the card's state letter and the
 * Pimsleur delays are derived. Most tests build a Fixture, whose scheduler reads a settable time
 * and a scripted random source, so that intervals can be checked exactly and the number of random
 * draws counted. Cards start either from SrsCard::defaultRecord() (never answered) or from
 * reviewed() (already under review). Times are in seconds, and intervals are multiplied by kDay to
 * get a due time. The last tests use the default clock and the process-wide generator.
 */
#include "features/learning/srs.h"

#include "core/clock.h"
#include "core/errors.h"
#include "features/learning_screens/learning_times.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

using namespace tolva;
using namespace tolva::test;

namespace {


// A scheduler with a fixed clock and a scripted random source (0.5 once the script is used up,
// which makes the fuzz factor 1).
struct Fixture {
    // Read by the clock callable on each call, so a test can move time between two answers by
    // assigning it.
    double now = kNow;
    // Consumed from the front, one value per draw; 0.5 is returned once it is empty.
    std::deque<double> randoms;
    // Counts every draw, including the 0.5 fallbacks, so a test can check that no fuzz was drawn.
    int randomCalls = 0;
    // Both callables capture this, so a copy of a Fixture would still read the fields of the
    // original.
    Srs srs{[this] { return now; },
            [this] {
                ++randomCalls;
                if (randoms.empty())
                    return 0.5;
                const double r = randoms.front();
                randoms.pop_front();
                return r;
            }};
};

// A card already under review: five answers, tState 1, not due, first seen 100 days before kNow.
// How late or early it is depends only on due compared with the fixture's now.
SrsCard reviewed(double interval, double eFactor, qint64 successiveRep, double due)
{
    SrsCard c = SrsCard::defaultRecord();
    c.interval = interval;
    c.eFactor = eFactor;
    c.reponseNb = 5;
    c.successiveRep = successiveRep;
    c.due = due;
    c.firstViewTime = kNow - 100 * kDay;
    c.tState = 1;
    c.isDue = 0;
    return c;
}

} // namespace

TEST(SrsTest, FirstAnswerOnNewCardTakesItsRangeWithoutFuzz)
{
    struct Case {
        int answer;
        double min, max;
        double eFactor; // a first interval of a week or more counts as long
    };
    for (const Case &k : {Case{2, 0.333, 0.5, 2.5}, Case{3, 3.0, 5.0, 2.5}, Case{4, 7.0, 9.0, 2.6}}) {
        for (double r : {0.0, 0.25, 0.999}) {
            SCOPED_TRACE(testing::Message() << "answer " << k.answer << " random " << r);
            Fixture f;
            f.randoms = {r};
            SrsCard c = SrsCard::defaultRecord();
            c.tState = -11;
            c.thinkingDuration = 4;
            f.srs.updateCardAfterAnswer(c, k.answer);

            // The range uses the single scripted value, so the interval is exactly the formula,
            // with nothing drawn after it.
            EXPECT_EQ(f.randomCalls, 1); // one draw for the range, none for a fuzz
            EXPECT_DOUBLE_EQ(c.interval, r * (k.max - k.min) + k.min);
            EXPECT_GE(c.interval, k.min);
            EXPECT_LT(c.interval, k.max);
            // The due time is counted from now, since the card had no earlier due time.
            EXPECT_DOUBLE_EQ(c.due, kNow + c.interval * kDay);
            EXPECT_EQ(c.previousInterval, 0.0);
            EXPECT_EQ(c.previousDue, 0.0);
            EXPECT_DOUBLE_EQ(c.eFactor, k.eFactor);
            EXPECT_EQ(c.previousEFactor, 2.5);
            EXPECT_EQ(c.reponseNb, 1);
            EXPECT_EQ(c.successiveRep, 1);
            EXPECT_EQ(c.nbOK, 1);
            EXPECT_EQ(c.nbKO, 0);
            EXPECT_EQ(c.isDue, 0);
            EXPECT_EQ(c.firstViewTime, kNow);
            EXPECT_EQ(c.tState, 1);
            EXPECT_EQ(c.totalDuration, 4);
            EXPECT_EQ(c.averageDuration, 4);
        }
    }
}

// Answers 0 and 1 on a new card make it due at once, failed (tState 0), with the factor unchanged,
// and draw no random value.
TEST(SrsTest, FirstAnswerAgainIsDueAtOnceAndKeepsTheFactor)
{
    for (int answer : {0, 1}) {
        Fixture f;
        SrsCard c = SrsCard::defaultRecord();
        f.srs.updateCardAfterAnswer(c, answer);
        EXPECT_EQ(c.interval, 0.0);
        EXPECT_EQ(c.due, kNow);
        EXPECT_EQ(c.eFactor, 2.5);
        EXPECT_EQ(c.successiveRep, 0);
        EXPECT_EQ(c.nbKO, 1);
        EXPECT_EQ(c.nbOK, 0);
        EXPECT_EQ(c.tState, 0);
        EXPECT_EQ(c.firstViewTime, kNow);
        EXPECT_EQ(f.randomCalls, 0);
    }
}

// Difficult first: with r = 0.5 the first interval lies between 0.166 and 0.5, so the following
// good answer starts from the base 1.75 instead of that interval. Then 1.75 × 2.5 × 0.95 (the
// lowest fuzz, r = 0.0) gives 4.15625.
TEST(SrsTest, DifficultThenGoodStartsFromTheShortStepBase)
{
    Fixture f;
    f.randoms = {0.5, 0.0}; // first-step draw, then the lowest fuzz
    SrsCard c = SrsCard::defaultRecord();
    f.srs.updateCardAfterAnswer(c, 2);
    ASSERT_GT(c.interval, 0.166);
    ASSERT_LT(c.interval, 0.5);

    // Answered exactly when due, so no lateness is added, and the new due time is counted from the
    // old due time.
    f.now = c.due; // on time: no lateness
    const double firstDue = c.due;
    f.srs.updateCardAfterAnswer(c, 3);
    EXPECT_DOUBLE_EQ(c.interval, 1.75 * 2.5 * 0.95);
    EXPECT_DOUBLE_EQ(c.due, firstDue + c.interval * kDay);
    EXPECT_DOUBLE_EQ(c.previousDue, firstDue);
    EXPECT_EQ(c.reponseNb, 2);
    EXPECT_EQ(c.successiveRep, 2);
    EXPECT_EQ(c.tState, 1);
    EXPECT_EQ(c.firstViewTime, kNow); // set by the first answer only
}

// Both bounds are excluded: 0.166 and 0.5 keep their own interval, while 0.1661 and 0.4999 are
// raised to 1.75. A difficult answer then multiplies by 1.2, so 0.4999 gives 2.1 and 3.0 gives
// 3.6.
TEST(SrsTest, ShortStepBaseAppliesOnlyStrictlyBetweenItsBounds)
{
    struct Case {
        double interval, base;
    };
    for (const Case &k : {Case{0.166, 0.166}, Case{0.1661, 1.75}, Case{0.4999, 1.75}, Case{0.5, 0.5}, Case{3.0, 3.0}}) {
        SCOPED_TRACE(k.interval);
        Fixture f;
        const SrsCard c = reviewed(k.interval, 2.0, 1, kNow);
        EXPECT_DOUBLE_EQ(f.srs.newInterval(c, 2), k.base * 1.2);
    }
}

// Again after a run of 3 lowers the factor by 0.2 (2.0 to 1.8), but not below 1.3 (1.4 gives 1.3).
// With a run of 0 the factor stays. The card is failed, its interval becomes 0, and it is due at
// once.
TEST(SrsTest, AgainAfterARunFailsTheCard)
{
    struct Case {
        qint64 run;
        double eFactor, expectedEFactor;
    };
    for (const Case &k : {Case{3, 2.0, 1.8}, Case{3, 1.4, 1.3}, Case{0, 2.0, 2.0}}) {
        SCOPED_TRACE(testing::Message() << "run " << k.run << " ef " << k.eFactor);
        Fixture f;
        SrsCard c = reviewed(12.0, k.eFactor, k.run, kNow - 2 * kDay);
        c.nbKO = 2;
        f.srs.updateCardAfterAnswer(c, 1);
        EXPECT_EQ(c.interval, 0.0);
        EXPECT_EQ(c.previousInterval, 12.0);
        EXPECT_EQ(c.due, kNow);
        EXPECT_EQ(c.successiveRep, 0);
        EXPECT_EQ(c.nbKO, 3);
        EXPECT_EQ(c.tState, 0);
        EXPECT_DOUBLE_EQ(c.eFactor, k.expectedEFactor);
        EXPECT_EQ(c.previousEFactor, k.eFactor);
        EXPECT_EQ(c.firstViewTime, kNow - 100 * kDay); // kept
    }
}

// Days late are added to the interval before the multiplier: a quarter for difficult (2.5), half
// for good (5), all of it for perfect (10, also times 1.3). For example, perfect ten days late
// gives (10 + 10) × 2 × 1.3 = 52. A card five days early adds nothing.
TEST(SrsTest, LatenessIsAddedByVerdict)
{
    struct Case {
        int answer;
        double late;  // interval 10, eFactor 2, ten days late, fuzz 1
        double early; // the same card reviewed five days early: no negative lateness
    };
    for (const Case &k : {Case{2, (10 + 2.5) * 1.2, 10 * 1.2}, Case{3, (10 + 5) * 2.0, 10 * 2.0},
                          Case{4, (10 + 10) * 2.0 * 1.3, 10 * 2.0 * 1.3}}) {
        SCOPED_TRACE(k.answer);
        Fixture f;
        EXPECT_NEAR(f.srs.newInterval(reviewed(10.0, 2.0, 2, kNow - 10 * kDay), k.answer), k.late, 1e-9);
        EXPECT_NEAR(f.srs.newInterval(reviewed(10.0, 2.0, 2, kNow + 5 * kDay), k.answer), k.early, 1e-9);
    }
}

// Thirty days late, but with reponseNb 0 nothing is added: 2.0 × 2.5 = 5.
TEST(SrsTest, LatenessIsIgnoredForACardNeverAnswered)
{
    Fixture f;
    SrsCard c = reviewed(2.0, 2.5, 0, kNow - 30 * kDay);
    c.reponseNb = 0;
    EXPECT_DOUBLE_EQ(f.srs.newInterval(c, 3), 2.0 * 2.5);
}

// The fuzz factor is 0.95 + r × 0.1. So r = 0 gives 20 × 0.95 = 19, and r = 0.999 gives 20 ×
// 1.0999 = 21.998.
TEST(SrsTest, FuzzStaysWithinFivePercent)
{
    Fixture low;
    low.randoms = {0.0};
    EXPECT_DOUBLE_EQ(low.srs.newInterval(reviewed(10.0, 2.0, 1, kNow), 3), 20.0 * 0.95);
    Fixture high;
    high.randoms = {0.999};
    EXPECT_DOUBLE_EQ(high.srs.newInterval(reviewed(10.0, 2.0, 1, kNow), 3), 20.0 * (0.95 + 0.999 * 0.1));
}

// The interval in each case is the card's own interval, which decides short against long.
// Difficult lowers a long one by 0.15 (2.0 to 1.85, never below 1.3) and keeps a short one.
// Failure after a run lowers by 0.2. Good and negative verdicts keep the factor, and perfect adds
// 0.1. A card never answered starts from 2.5, whatever its stored factor.
TEST(SrsTest, EFactorRules)
{
    struct Case {
        const char *name;
        double interval; // the new interval
        qint64 reponseNb, run;
        double eFactor;
        int answer;
        double expected;
    };
    const Case cases[] = {
        {"difficult on a short interval keeps", 3.0, 4, 2, 2.0, 2, 2.0},
        {"failure on a short interval after a run", 0.0, 4, 2, 2.0, 0, 1.8},
        {"difficult on a long interval", 10.0, 4, 2, 2.0, 2, 1.85},
        {"difficult at the floor stays at the floor", 30.0, 4, 2, 1.3, 2, 1.3},
        {"good keeps", 10.0, 4, 2, 2.0, 3, 2.0},
        {"perfect adds", 10.0, 4, 2, 2.0, 4, 2.1},
        {"perfect on a short interval adds", 3.0, 4, 2, 2.0, 4, 2.1},
        {"a negative verdict keeps", 3.0, 4, 2, 2.0, -1, 2.0},
        {"never answered starts from 2.5", 10.0, 0, 0, 1.3, 4, 2.6},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        SrsCard c = reviewed(k.interval, k.eFactor, k.run, kNow);
        c.reponseNb = k.reponseNb;
        EXPECT_DOUBLE_EQ(f.srs.newEFactor(c, k.answer), k.expected);
    }
}

TEST(SrsTest, IntervalSeriesOfBothKindsStaysBounded)
{
    // Perfect answers on time grow the interval up to the cap and never past it; a seeded
    // generator makes the series repeatable.
    std::mt19937_64 gen(42);
    double now = kNow;
    // The top 53 bits of the 64-bit draw, times 2^-53, give a uniform double in [0, 1).
    Srs srs([&] { return now; }, [&] { return double(gen() >> 11) * 0x1.0p-53; });
    SrsCard c = SrsCard::defaultRecord();
    double previous = 0;
    for (int i = 0; i < 40; ++i) {
        // Each answer is given on time or later, never before the card is due.
        now = std::max(now, c.due);
        srs.updateCardAfterAnswer(c, 4);
        EXPECT_LE(c.interval, 36500.0);
        // Intervals never shrink, except that once capped, the fuzz may pull one down as far as
        // 95% of 36500.
        EXPECT_GE(c.interval, std::min(previous, 36500.0 * 0.95));
        previous = c.interval;
    }
    // After 40 perfect answers the interval sits exactly on the cap, while the factor has no upper
    // bound: 2.5 + 40 × 0.1 = 6.5.
    EXPECT_EQ(c.interval, 36500.0);
    EXPECT_EQ(c.nbOK, 40);
    EXPECT_EQ(c.successiveRep, 40);
    EXPECT_NEAR(c.eFactor, 2.5 + 40 * 0.1, 1e-9);

    // Difficult answers shrink the factor to its floor but still move the card forward.
    SrsCard d = SrsCard::defaultRecord();
    // The second series starts again from kNow, because now was pushed far ahead by the first one.
    now = kNow;
    for (int i = 0; i < 30; ++i) {
        now = std::max(now, d.due);
        srs.updateCardAfterAnswer(d, 2);
        EXPECT_GE(d.eFactor, 1.3);
        EXPECT_GT(d.interval, 0.0);
    }
    EXPECT_EQ(d.eFactor, 1.3);
    EXPECT_EQ(d.tState, 1);
}

// A thinking time counts only up to 60 s. With 60, the total is 30 + 60 = 90 and the average is 90
// / 4 = 22.5. With 60.001 nothing changes. With 6, the total is 36 and the average 36 / 4 = 9.
TEST(SrsTest, ThinkingTimeCountsUpToSixtySeconds)
{
    struct Case {
        double thinking;
        double total, average;
    };
    // Before the answer: 3 answers, 30 s in total, 10 s on average.
    for (const Case &k : {Case{60.0, 90.0, 22.5}, Case{60.001, 30.0, 10.0}, Case{6.0, 36.0, 9.0}}) {
        SCOPED_TRACE(k.thinking);
        Fixture f;
        SrsCard c = reviewed(5.0, 2.0, 1, kNow);
        c.reponseNb = 3;
        c.totalDuration = 30;
        c.averageDuration = 10;
        c.thinkingDuration = k.thinking;
        f.srs.updateCardAfterAnswer(c, 3);
        EXPECT_DOUBLE_EQ(c.totalDuration, k.total);
        EXPECT_DOUBLE_EQ(c.averageDuration, k.average);
    }
}

// A count of −1 becomes 0 after the answer, and the card takes tState 2 instead of the review
// state.
TEST(SrsTest, CountOfMinusOneGivesTheLearntState)
{
    Fixture f;
    SrsCard c = SrsCard::defaultRecord();
    c.reponseNb = -1;
    f.srs.updateCardAfterAnswer(c, 3);
    EXPECT_EQ(c.reponseNb, 0);
    EXPECT_EQ(c.tState, 2);
}

// A card never answered is N. With answers, an interval up to and including 21 days is Y, and
// anything above 21 days is M.
TEST(SrsTest, CardState)
{
    SrsCard c = SrsCard::defaultRecord();
    EXPECT_EQ(Srs::getCardState(c), "N");
    c.reponseNb = 2;
    c.interval = 21.0;
    EXPECT_EQ(Srs::getCardState(c), "Y");
    c.interval = 21.01;
    EXPECT_EQ(Srs::getCardState(c), "M");
}

// Without callables, the scheduler takes the shared Clock's milliseconds as seconds (…123 ms gives
// .123 s). The instance is reset right after use so that other tests are not affected.
TEST(SrsTest, DefaultsUseTheApplicationClockAndTheProcessGenerator)
{
    auto clock = std::make_shared<FakeClock>(1'700'000'000'123);
    Clock::setInstance(clock);
    Srs srs;
    SrsCard c = SrsCard::defaultRecord();
    srs.updateCardAfterAnswer(c, 3);
    Clock::setInstance(nullptr);
    EXPECT_DOUBLE_EQ(c.firstViewTime, 1'700'000'000.123);
    EXPECT_GE(c.interval, 3.0);
    EXPECT_LT(c.interval, 5.0);

    // 10000 draws must all fall in [0, 1) and must reach both ends of the range.
    double lowest = 1, highest = 0;
    for (int i = 0; i < 10000; ++i) {
        const double r = Srs::processRandom();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_LT(lowest, 0.01);
    EXPECT_GT(highest, 0.99);
}

// getNextRevision returns an optional time. Step 1 waits 5 s or 10 s depending on the flag, step 5
// waits an hour, step 6 returns nothing, and step 0 throws ArgumentError.
TEST(SrsTest, PimsleurDelays)
{
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(1'000'000);
    EXPECT_EQ(*PimsleurInterval::getNextRevision(from, 1, true), from.addSecs(5));
    EXPECT_EQ(*PimsleurInterval::getNextRevision(from, 1, false), from.addSecs(10));
    EXPECT_EQ(*PimsleurInterval::getNextRevision(from, 5, true), from.addSecs(3600));
    EXPECT_FALSE(PimsleurInterval::getNextRevision(from, 6, true).has_value());
    EXPECT_THROW(PimsleurInterval::getNextRevision(from, 0, true), ArgumentError);
}
