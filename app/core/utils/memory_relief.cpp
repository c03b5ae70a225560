/*
 * Coalesces calls into one timer pass a second later: it collects garbage and trims the component
 * cache of the last engine given, then returns freed heap pages from a pool thread.
 */
#include "core/utils/memory_relief.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

#include <utility>

namespace tolva {

namespace {

// Long enough for the closed screen's deferred deletions and its exit transition.
constexpr int kReliefDelayMs = 1000;

bool g_scheduled = false;
QPointer<QQmlEngine> g_engine;

} // namespace

void releaseMemorySoon(QQmlEngine *engine)
{
    if (engine)
        g_engine = engine;
    if (g_scheduled || !QCoreApplication::instance())
        return;
    g_scheduled = true;
    QTimer::singleShot(kReliefDelayMs, QCoreApplication::instance(), [] {
        g_scheduled = false;
        // The engine is taken and cleared, so no later pass reuses it; the QPointer reads null if
        // that engine was destroyed in the meantime.
        if (QQmlEngine *engine = std::exchange(g_engine, nullptr)) {
            engine->collectGarbage();
            engine->trimComponentCache();
        }
        QThreadPool::globalInstance()->start([] { malloc_trim(0); });
    });
}

} // namespace tolva
