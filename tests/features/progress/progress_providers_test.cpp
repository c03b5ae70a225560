// The progress tab's figures over a real course database.

#include "features/progress/progress_providers.h"

#include "features/learning/session_fixture.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class ProgressProvidersTest : public SessionTest {};

// Fourteen hours after the first start, of which ten minutes were stored in the application and
// two more run now: "in ... of learning" reads twelve minutes, the paces still divide by the
// time since the first start.
TEST_F(ProgressProvidersTest, LearningTimeIsTheForegroundTimeNotTheTimeSinceTheFirstStart)
{
    setVariable(QStringLiteral("FirstRunTime"), QString::number(clock->nowMs() - 14 * 3'600'000LL));
    setVariable(QStringLiteral("TotalAppTime"), QStringLiteral("600"));
    makeContainer();
    container->read(appForegroundSinceProvider);
    clock->advance(120'000);
    container->readNotifier(appForegroundSinceProvider).touch(clock->now());
    const ProgressDetails details = await(container->readFuture(progressDetailsProvider));
    EXPECT_DOUBLE_EQ(details.learningSeconds, 720.0);
    EXPECT_NEAR(details.usageSeconds, 14 * 3600.0 + 120, 0.001);
}

} // namespace
