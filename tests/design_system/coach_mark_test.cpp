// Coach marks: sequencing, result, host-route hiding, and the placement of hole and bubble.

#include "design_system/coach_mark.h"
#include "support/qt_test_helpers.h"

#include <QCoroTask>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

std::vector<CoachMarkStep> steps(int n)
{
    std::vector<CoachMarkStep> list;
    for (int i = 0; i < n; ++i) {
        CoachMarkStep s;
        s.message = QStringLiteral("step %1").arg(i);
        list.push_back(s);
    }
    return list;
}

// Stands for the router: any of its signals means the route changed.
class FakeRouter : public QObject {
    Q_OBJECT
signals:
    void changed();
};

} // namespace

TEST(CoachMarkController, NextWalksTheStepsThenCompletesOnce)
{
    CoachMarkController c(steps(3), {}, {"Next", "Done", "Skip"});
    QSignalSpy ended(&c, &CoachMarkController::ended);
    EXPECT_EQ(c.index(), 0);
    EXPECT_FALSE(c.isLast());
    c.next();
    c.next();
    EXPECT_EQ(c.index(), 2);
    EXPECT_TRUE(c.isLast());
    EXPECT_EQ(c.message(), QStringLiteral("step 2"));
    c.next();
    c.next(); // repeated taps are harmless
    c.skip();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(c.result(), CoachMarkResult::Completed);
    EXPECT_EQ(c.index(), 2);
}

TEST(CoachMarkController, SkipEndsWithSkippedAndTheAwaitedResultArrives)
{
    CoachMarkController c(steps(3), {}, {"Next", "Done", "Skip"});
    std::optional<CoachMarkResult> awaited;
    // The lambda is kept alive while its coroutine runs.
    auto waiter = [&]() -> QCoro::Task<void> { awaited = co_await c.waitForResult(); };
    auto task = waiter();
    c.next();
    c.skip();
    ASSERT_TRUE(test::processUntil([&] { return awaited.has_value(); }));
    EXPECT_EQ(*awaited, CoachMarkResult::Skipped);
}

TEST(CoachMarkController, DestroyedUnfinishedItEndsAsDismissed)
{
    auto *c = new CoachMarkController(steps(2), {}, {"Next", "Done", "Skip"});
    std::optional<CoachMarkResult> awaited;
    auto waiter = [&]() -> QCoro::Task<void> { awaited = co_await c->waitForResult(); };
    auto task = waiter();
    delete c;
    ASSERT_TRUE(test::processUntil([&] { return awaited.has_value(); }));
    EXPECT_EQ(*awaited, CoachMarkResult::Dismissed);
}

TEST(CoachMarkController, HidesWhileTheHostRouteIsNotCurrent)
{
    FakeRouter router;
    bool onHost = true;
    CoachMarkController c(steps(2), {}, {"Next", "Done", "Skip"}, &router, [&] { return onHost; });
    EXPECT_TRUE(c.hostRouteCurrent());
    c.next();
    onHost = false;
    emit router.changed();
    EXPECT_FALSE(c.hostRouteCurrent());
    EXPECT_FALSE(c.finished());
    onHost = true;
    emit router.changed();
    EXPECT_TRUE(c.hostRouteCurrent());
    EXPECT_EQ(c.index(), 1); // the same step again
}

TEST(CoachMarkLayout, PlacesTheBubbleAboveOrBelowTheTarget)
{
    const QSizeF screen(390, 844);
    const struct {
        const char *name;
        QRectF target;
        CoachMarkPlacement placement;
        CoachMarkLayout::Bubble bubble;
        qreal top;    // for below
        qreal bottom; // for above
    } cases[] = {
        // Target low on the screen: more space above.
        {"auto, low target", {20, 700, 100, 40}, CoachMarkPlacement::Auto, CoachMarkLayout::Bubble::Above, 0,
         844 - 692 + 16},
        {"below forced", {20, 700, 100, 40}, CoachMarkPlacement::Below, CoachMarkLayout::Bubble::Below, 748 + 16, 0},
        {"auto, high target", {20, 100, 100, 40}, CoachMarkPlacement::Auto, CoachMarkLayout::Bubble::Below, 148 + 16,
         0},
        {"above forced", {20, 100, 100, 40}, CoachMarkPlacement::Above, CoachMarkLayout::Bubble::Above, 0,
         844 - 92 + 16},
        // Equal space above and below: below.
        {"auto, middle", {20, 402, 100, 40}, CoachMarkPlacement::Auto, CoachMarkLayout::Bubble::Below, 450 + 16, 0},
        // A target that leaves no room for the bubble on either side: inside it, at its foot;
        // one that runs past the screen's bottom: at the screen's foot.
        {"auto, whole list", {16, 60, 358, 720}, CoachMarkPlacement::Auto, CoachMarkLayout::Bubble::Above, 0,
         844 - 788 + 16},
        {"auto, past the bottom", {16, 60, 358, 900}, CoachMarkPlacement::Auto, CoachMarkLayout::Bubble::Above, 0, 16},
    };
    for (const auto &c : cases) {
        CoachMarkStep step;
        step.placement = c.placement;
        const auto l = coachMarkLayout(step, screen, 0, 0, c.target);
        EXPECT_TRUE(l.hasTarget) << c.name;
        EXPECT_EQ(l.bubble, c.bubble) << c.name;
        if (c.bubble == CoachMarkLayout::Bubble::Below)
            EXPECT_DOUBLE_EQ(l.bubbleTop, c.top) << c.name;
        else
            EXPECT_DOUBLE_EQ(l.bubbleBottom, c.bottom) << c.name;
        EXPECT_DOUBLE_EQ(l.bubbleX, 16);
        EXPECT_DOUBLE_EQ(l.bubbleWidth, 390 - 32);
    }
}

TEST(CoachMarkLayout, SafeInsetsCountInTheSpaceAndTheMaximumHeight)
{
    CoachMarkStep step;
    // 300 above the target but 200 of them under the top inset; 344 below it.
    const auto l = coachMarkLayout(step, QSizeF(390, 844), 200, 0, QRectF(0, 300, 100, 200));
    EXPECT_EQ(l.bubble, CoachMarkLayout::Bubble::Below);
    EXPECT_DOUBLE_EQ(l.maxBubbleHeight, 844 - 200 - 32);
}

TEST(CoachMarkLayout, HoleShapes)
{
    CoachMarkStep circle;
    circle.shape = CoachMarkShape::Circle;
    circle.padding = 8;
    // 84 × 24 enlarged by 8 on every side gives 100 × 40: a circle of diameter 100.
    auto l = coachMarkLayout(circle, QSizeF(390, 844), 0, 0, QRectF(58, 108, 84, 24));
    EXPECT_TRUE(l.circle);
    EXPECT_EQ(l.target, QRectF(50, 100, 100, 40));
    EXPECT_EQ(l.hole, QRectF(50, 70, 100, 100));
    EXPECT_DOUBLE_EQ(l.holeRadius, 50);

    CoachMarkStep rounded;
    rounded.padding = 4;
    rounded.radius = 14;
    l = coachMarkLayout(rounded, QSizeF(390, 844), 0, 0, QRectF(10, 10, 50, 50));
    EXPECT_FALSE(l.circle);
    EXPECT_EQ(l.hole, QRectF(6, 6, 58, 58));
    EXPECT_DOUBLE_EQ(l.holeRadius, 14);
}

TEST(CoachMarkLayout, WithoutATargetTheBubbleIsCentred)
{
    const auto l = coachMarkLayout(CoachMarkStep{}, QSizeF(1100, 700), 0, 0, std::nullopt);
    EXPECT_FALSE(l.hasTarget);
    EXPECT_EQ(l.bubble, CoachMarkLayout::Bubble::Centered);
    EXPECT_DOUBLE_EQ(l.bubbleX + l.bubbleWidth / 2, 550);
}

// On a wide window the bubble is no wider than on a large phone, under its target, and inside
// the window.
TEST(CoachMarkLayout, OnAWideWindowTheBubbleKeepsAPhoneWidthByItsTarget)
{
    const struct {
        const char *name;
        QRectF target;
        qreal x;
    } cases[] = {
        {"in the middle", {500, 100, 100, 40}, 550 - 240},
        {"on the rail at the left", {4, 100, 80, 40}, 16},
        {"at the right edge", {1040, 300, 50, 40}, 1100 - 16 - 480},
    };
    for (const auto &c : cases) {
        const auto l = coachMarkLayout(CoachMarkStep{}, QSizeF(1100, 700), 0, 0, c.target);
        EXPECT_DOUBLE_EQ(l.bubbleWidth, 480) << c.name;
        EXPECT_DOUBLE_EQ(l.bubbleX, c.x) << c.name;
    }
}

#include "coach_mark_test.moc"
