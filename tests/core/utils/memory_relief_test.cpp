// The pass that gives a closed screen's memory back.

#include "core/utils/memory_relief.h"
#include "support/qt_test_helpers.h"

#include <QJSValue>
#include <QPointer>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace tolva;

// A moment after the screen closes, the engine collects the screen's script objects: nothing
// else would (at rest nothing allocates, so the engine never collects by itself).
TEST(MemoryRelief, CollectsTheClosedScreensScriptObjects)
{
    QQmlEngine engine;
    auto *object = new QObject;
    QPointer<QObject> dropped = object;
    QQmlEngine::setObjectOwnership(object, QQmlEngine::JavaScriptOwnership);
    engine.newQObject(object);
    releaseMemorySoon(&engine);
    EXPECT_FALSE(dropped.isNull()) << "not at once";
    EXPECT_TRUE(test::processUntil([&] { return dropped.isNull(); }, 5000));
}
