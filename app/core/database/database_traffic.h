#pragma once

// What the database layer costs in hand-offs between threads, counted over every connection
// since the process started: a learner's action should wake the worker once and the UI thread
// once. Benchmarks and tests read the difference around an action.

#include <QtGlobal>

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

    DatabaseTraffic operator-(const DatabaseTraffic &before) const
    {
        return {jobs - before.jobs, requests - before.requests, events - before.events, completed - before.completed};
    }
};

DatabaseTraffic databaseTraffic();

namespace detail {
void countJob(quint64 requests);
void countEvent();
void countCompleted(quint64 requests);
} // namespace detail

} // namespace tolva
