// The foreground clock: what a span counts between a start and a stop.

#include "features/progress/foreground_clock.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;

namespace {

constexpr qint64 clockTestStart = 1'700'000'000'000;
constexpr qint64 clockTestIdle = ForegroundClock::kIdleLimitMs;

TEST(ForegroundClock, WhatASpanCounts)
{
    struct Case {
        const char *name;
        bool counting;
        std::function<void(ForegroundClock &)> during; // after the start
        qint64 stopAfterMs;
        std::optional<double> seconds;
    };
    const std::vector<Case> cases = {
        {"an active minute", true, [](ForegroundClock &c) { c.touch(clockTestStart + 60'000); }, 60'000, 60.0},
        {"idle beyond five minutes counts up to five minutes after the last touch", true,
         [](ForegroundClock &c) { c.touch(clockTestStart + 1'000); }, 3'600'000, (1'000 + clockTestIdle) / 1000.0},
        {"hands-free counts the whole span", true, [](ForegroundClock &c) { c.setHandsFree(clockTestStart + 1'000, true); }, 3'600'000,
         3600.0},
        {"hands-free stopped: idle again", true,
         [](ForegroundClock &c) {
             c.setHandsFree(clockTestStart + 1'000, true);
             c.setHandsFree(clockTestStart + 2'000, false);
         },
         3'600'000, (2'000 + clockTestIdle) / 1000.0},
        {"not counting yields zero", false, [](ForegroundClock &) {}, 60'000, 0.0},
        {"counting switched on restarts the span", false,
         [](ForegroundClock &c) {
             c.setCounting(clockTestStart + 40'000, true);
             c.touch(clockTestStart + 60'000);
         },
         60'000, 20.0},
        {"a clock set back counts nothing", true, [](ForegroundClock &) {}, -5'000, 0.0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ForegroundClock clock(clockTestStart, k.counting);
        k.during(clock);
        EXPECT_EQ(clock.stop(clockTestStart + k.stopAfterMs), k.seconds);
        EXPECT_EQ(clock.stop(clockTestStart + k.stopAfterMs), std::nullopt) << "the span is over";
    }
}

TEST(ForegroundClock, AStartWhileRunningKeepsTheSpan)
{
    ForegroundClock clock(clockTestStart, true);
    clock.start(clockTestStart + 30'000);
    EXPECT_EQ(clock.since(), clockTestStart);
    EXPECT_EQ(clock.stop(clockTestStart + 40'000), 40.0);
    clock.start(clockTestStart + 100'000);
    EXPECT_EQ(clock.stop(clockTestStart + 110'000), 10.0);
}

} // namespace
