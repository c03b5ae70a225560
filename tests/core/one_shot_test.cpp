/*
 * Checks OneShot, a result that settles once and that coroutines can wait on. set and fail take
 * effect only the first time and return whether they did. Waiters queued before the result resume
 * later, from the event loop, in the order they arrived, and copies of a OneShot share one result.
 * recordWhenSet is the waiting coroutine; it appends name=value to a shared vector.
 */
#include "core/one_shot.h"

#include "core/async.h"
#include "support/qt_test_helpers.h"

#include <QString>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tolva {
namespace {

QCoro::Task<void> recordWhenSet(OneShot<QString> shot, std::vector<QString> *seen, QString name)
{
    const QString value = co_await shot.wait();
    seen->push_back(name + QLatin1Char('=') + value);
}

TEST(OneShot, EveryWaiterGetsTheValueInTheOrderTheyCameAndFromTheEventLoop)
{
    OneShot<QString> shot;
    std::vector<QString> seen;
    startDetached(recordWhenSet(shot, &seen, QStringLiteral("a")));
    startDetached(recordWhenSet(shot, &seen, QStringLiteral("b")));
    EXPECT_TRUE(shot.set(QStringLiteral("long enough not to fit in a small buffer")));
    EXPECT_TRUE(seen.empty()) << "waiters never resume inside set()";
    EXPECT_FALSE(shot.set(QStringLiteral("second"))) << "the first result wins";
    test::processEvents();
    const QString v = QStringLiteral("long enough not to fit in a small buffer");
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("a=") + v, QStringLiteral("b=") + v}));
    EXPECT_EQ(shot.value(), v) << "waiting does not take the value away";

    // A waiter after the result does not suspend.
    startDetached(recordWhenSet(shot, &seen, QStringLiteral("late")));
    // The shot is already set, so startDetached runs the late waiter to its end at once, and its
    // entry is there without processing events.
    EXPECT_EQ(seen.back(), QStringLiteral("late=") + v);
}

TEST(OneShot, AFailureReachesEveryWaiterAndWinsOverALaterValue)
{
    OneShot<int> shot;
    EXPECT_TRUE(shot.fail(std::make_exception_ptr(std::runtime_error("closed"))));
    EXPECT_FALSE(shot.set(3));
    // Every wait rethrows the stored failure, not only the first one.
    EXPECT_THROW(test::await(shot.wait()), std::runtime_error);
    EXPECT_THROW(test::await(shot.wait()), std::runtime_error);
}

TEST(OneShot, CopiesShareTheResult)
{
    OneShot<> first;
    const OneShot<> copy = first;
    bool resumed = false;
    auto waiting = [](OneShot<> shot, bool *flag) -> QCoro::Task<void> {
        co_await shot.ready();
        *flag = true;
    };
    startDetached(waiting(copy, &resumed));
    first.set();
    EXPECT_TRUE(copy.isSet());
    // The copy compares equal to the original because they share one result.
    EXPECT_TRUE(copy == first);
    ASSERT_TRUE(test::processUntil([&] { return resumed; }));
}

} // namespace
} // namespace tolva
