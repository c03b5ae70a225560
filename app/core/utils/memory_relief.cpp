#include "core/utils/memory_relief.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>

namespace tolva {

namespace {

// Long enough for the closed screen's deferred deletions and its exit transition.
constexpr int kReliefDelayMs = 1000;

bool g_scheduled = false;

} // namespace

void releaseMemorySoon()
{
    if (g_scheduled || !QCoreApplication::instance())
        return;
    g_scheduled = true;
    QTimer::singleShot(kReliefDelayMs, QCoreApplication::instance(), [] {
        g_scheduled = false;
        QThreadPool::globalInstance()->start([] { malloc_trim(0); });
    });
}

} // namespace tolva
