#include "core/utils/memory_relief.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <malloc.h>

#include <utility>

namespace tolva {

namespace {

// Long enough for the closed screen's deferred deletions and its exit transition.
constexpr int kReliefDelayMs = 1000;

QPointer<QQmlEngine> g_engine;
bool g_scheduled = false;

void relieve()
{
    g_scheduled = false;
    if (QQmlEngine *engine = std::exchange(g_engine, nullptr)) {
        engine->collectGarbage();
        engine->trimComponentCache();
    }
    malloc_trim(0);
}

} // namespace

void releaseMemorySoon(QQmlEngine *engine)
{
    if (engine)
        g_engine = engine;
    if (g_scheduled || !QCoreApplication::instance())
        return;
    g_scheduled = true;
    QTimer::singleShot(kReliefDelayMs, QCoreApplication::instance(), relieve);
}

} // namespace tolva
