/*
 * Keeps process-wide counters behind DatabaseTraffic, added to from any thread. Relaxed order is
 * enough since the counters order no other memory; the five loads are separate, so a snapshot
 * taken mid-activity may mix moments.
 */
#include "core/database/database_traffic.h"

#include <atomic>

namespace tolva {

namespace {
std::atomic<quint64> jobs{0};
std::atomic<quint64> requests{0};
std::atomic<quint64> events{0};
std::atomic<quint64> completed{0};
std::atomic<quint64> delivered{0};
} // namespace

DatabaseTraffic databaseTraffic()
{
    return {jobs.load(std::memory_order_relaxed), requests.load(std::memory_order_relaxed), events.load(std::memory_order_relaxed),
            completed.load(std::memory_order_relaxed), delivered.load(std::memory_order_relaxed)};
}

void detail::countJob(quint64 sent)
{
    jobs.fetch_add(1, std::memory_order_relaxed);
    requests.fetch_add(sent, std::memory_order_relaxed);
}

void detail::countCompleted(quint64 done)
{
    completed.fetch_add(done, std::memory_order_relaxed);
}

void detail::countDelivered()
{
    delivered.fetch_add(1, std::memory_order_relaxed);
}

void detail::countEvent()
{
    events.fetch_add(1, std::memory_order_relaxed);
}

} // namespace tolva
