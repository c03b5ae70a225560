#pragma once

// What an action costs the database layer in hand-offs between threads, for the tests that
// hold each learner action to one job to the worker and one event back.

#include "core/database/database_traffic.h"
#include "support/qt_test_helpers.h"

namespace tolva::test {

// Runs the loop until every request handed to a worker since `since` has run and come back,
// every event of the layer has run, and a few rounds of the loop sent nothing more; false past
// the safety net.
inline bool settleDatabase(const DatabaseTraffic &since, int limitMs = 10000)
{
    int quiet = 0;
    DatabaseTraffic last = databaseTraffic();
    return processUntil(
        [&] {
            const DatabaseTraffic now = databaseTraffic();
            const DatabaseTraffic used = now - since;
            const bool still = now.jobs == last.jobs && now.events == last.events && now.completed == last.completed &&
                               now.delivered == last.delivered;
            // Events are counted as they leave: a result counted but not yet run may still send more.
            quiet = still && used.completed == used.requests && now.delivered == now.events ? quiet + 1 : 0;
            last = now;
            return quiet >= 3;
        },
        limitMs);
}

} // namespace tolva::test
