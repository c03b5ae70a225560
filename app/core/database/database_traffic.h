#pragma once

// What the database layer costs in hand-offs between threads, counted over every connection
// since the process started: a learner's action should wake the worker once and the UI thread
// once. Benchmarks and tests read the difference around an action.

#include <QtGlobal>

#include <utility>

namespace tolva {

struct DatabaseTraffic {
    // Hand-offs to a worker thread: each wakes it at most once, whatever it carries.
    quint64 jobs = 0;
    // Statements or bodies sent, awaited one by one; a job carries one or more.
    quint64 requests = 0;
    // Events the layer posted to a thread's loop: results, table notices, work for the UI.
    quint64 events = 0;
    // Requests a worker has run and whose results are on their way.
    quint64 completed = 0;
    // Events of `events` that their thread has run (or dropped with their receiver): an event
    // is counted before it leaves, so until these agree a result may still be on its way.
    quint64 delivered = 0;

    DatabaseTraffic operator-(const DatabaseTraffic &before) const
    {
        return {jobs - before.jobs, requests - before.requests, events - before.events, completed - before.completed,
                delivered - before.delivered};
    }
};

DatabaseTraffic databaseTraffic();

namespace detail {
void countJob(quint64 requests);
void countEvent();
void countCompleted(quint64 requests);
void countDelivered();

// Moved into the function an event carries: counts the event delivered once that function is
// gone, whether it ran or its receiver went first.
class DeliveryMark {
public:
    DeliveryMark() = default;
    DeliveryMark(DeliveryMark &&other) noexcept
        : _armed(std::exchange(other._armed, false))
    {
    }
    DeliveryMark &operator=(DeliveryMark &&) = delete;
    ~DeliveryMark()
    {
        if (_armed)
            countDelivered();
    }

private:
    bool _armed = true;
};
} // namespace detail

} // namespace tolva
