#include "core/clock.h"
#include "support/qt_test_helpers.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace tolva {

// The application's real timers: a handle kept after its timer fired (a debounce that ran)
// is cancelled later by its owner, which must neither crash nor run anything.
TEST(SystemTimersTest, CancelBeforeAndAfterTheTimerFired)
{
    SystemTimers timers;
    int early = 0;
    auto cancelledFirst = timers.start(0, [&] { ++early; });
    cancelledFirst->cancel();

    int fired = 0;
    auto firedFirst = timers.start(0, [&] { ++fired; });
    ASSERT_TRUE(test::processUntil([&] { return fired == 1; }));
    // The fired timer deletes itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    firedFirst->cancel();
    firedFirst->cancel();
    cancelledFirst->cancel();
    test::processEvents();
    EXPECT_EQ(early, 0);
    EXPECT_EQ(fired, 1);
}

} // namespace tolva
