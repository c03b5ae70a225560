// The coroutine shapes that g++ 12 compiled wrongly, written the plain way. Built with the
// project's compiler and run under the sanitizers, each one shows that the shape is safe:
// a temporary destroyed twice or a dangling reference fails these tests there.

#include <QCoroTimer>
#include "support/qt_test_helpers.h"

#include <QString>
#include <QStringList>


#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tolva {
namespace {

// Counts live copies: a double destruction makes the count negative.
struct Tracked {
    static inline int live = 0;
    QString text;
    explicit Tracked(QString t)
        : text(std::move(t))
    {
        ++live;
    }
    Tracked(const Tracked &o)
        : text(o.text)
    {
        ++live;
    }
    ~Tracked() { --live; }
};

QCoro::Task<QString> later(QString text)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return text;
}

QCoro::Task<int> sizeAfterSuspension(const QString &text)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return static_cast<int>(text.size());
}

QCoro::Task<QString> temporariesInsideTheAwait()
{
    const QString a = co_await later(QStringLiteral("a") + QString::number(1));
    const QString b = co_await later(Tracked(QStringLiteral("b")).text);
    co_return a + b;
}

QCoro::Task<int> awaitsInConditions()
{
    int hits = 0;
    if (co_await later(QStringLiteral("x")) == QLatin1String("x"))
        ++hits;
    switch ((co_await later(QStringLiteral("yy"))).size()) {
    case 2:
        ++hits;
        break;
    default:
        break;
    }
    int rounds = 0;
    while ((co_await later(QString::number(rounds))) != QLatin1String("2"))
        ++rounds;
    hits += rounds;
    for (const QString &part : (co_await later(QStringLiteral("p,q"))).split(QLatin1Char(',')))
        hits += part.size();
    co_return hits;
}

QCoro::Task<int> bracedListsOfObjects()
{
    const std::vector<Tracked> items{Tracked(QStringLiteral("one")), Tracked(QStringLiteral("two"))};
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    const QStringList words{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    co_return static_cast<int>(items.size() + words.size());
}

QCoro::Task<QString> capturingLambdaInsideTheAwait()
{
    const auto shared = std::make_shared<QString>(QStringLiteral("kept"));
    const QString out = co_await [shared]() -> QCoro::Task<QString> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return *shared;
    }();
    co_return out;
}

TEST(CoroutineShapes, TemporariesInsideTheAwaitedExpressionLiveExactlyOnce)
{
    Tracked::live = 0;
    EXPECT_EQ(test::await(temporariesInsideTheAwait()), QStringLiteral("a1b"));
    EXPECT_EQ(Tracked::live, 0);
}

TEST(CoroutineShapes, AwaitsInsideConditions)
{
    EXPECT_EQ(test::await(awaitsInConditions()), 1 + 1 + 2 + 2);
}

TEST(CoroutineShapes, BracedListsOfObjectsSurviveSuspensions)
{
    Tracked::live = 0;
    EXPECT_EQ(test::await(bracedListsOfObjects()), 5);
    EXPECT_EQ(Tracked::live, 0);
}

TEST(CoroutineShapes, ACapturingLambdaCalledInsideTheAwait)
{
    EXPECT_EQ(test::await(capturingLambdaInsideTheAwait()), QStringLiteral("kept"));
}

TEST(CoroutineShapes, AConstReferenceParameterBoundToANamedObject)
{
    // A reference parameter is safe when it names an object that outlives the task.
    const QString text = QStringLiteral("four");
    EXPECT_EQ(test::await(sizeAfterSuspension(text)), 4);
}

} // namespace
} // namespace tolva
