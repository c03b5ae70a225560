#pragma once

// This device's clock against the server's date of an exchange (the answer's syncDate). A date
// this device took never moves the account's first run, last review or a card's state beyond
// that date by more than a day: such a date is its clock's error, and it becomes the exchange's
// date. A clock more than a day off the server's does not move the account's first run earlier
// either (the device's first run was taken by that clock). Only this device's own dates are
// bounded (rows changed here since it last exchanged, merged values it holds back); each device
// bounds its own, so every device and the server end with the same values.
//
// Runs on the course database's worker, inside the job that applies an answer.

#include "features/sync/sync_merged_stats.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tolva {

class StatementExecutor;

namespace device_clock {

inline constexpr qint64 kDayMs = 86400000;
// A request and its answer take a while: a clock this much past a day off is off.
inline constexpr qint64 kTransitMs = 5 * 60000;

struct ExchangeTime {
    qint64 serverMs = 0; // the answer's syncDate
    qint64 deviceMs = 0; // this device's clock when the answer came
    qint64 errorMs() const { return deviceMs - serverMs; }
    // This device's clock is more than a day off the server's.
    bool off() const;
    // The latest date this device may give the account: a day after the exchange's.
    qint64 latestMs() const { return serverMs + kDayMs; }
};

// The exchange's time, none when the answer's syncDate reads as no date. `head`: the answer's
// members outside its data (SyncAnswer::head).
std::optional<ExchangeTime> exchangeTime(const nlohmann::ordered_json &head, qint64 deviceNowMs);

// What bounding changed, for the one log line of a run.
struct Bounded {
    int cardStates = 0;
    int dates = 0;
    bool any() const { return cardStates > 0 || dates > 0; }
};

// This device's card states changed since it last exchanged (waiting in the change log) whose
// answer or first view lies beyond the latest date: answered (seen) at the exchange's date, the
// interval kept. They stay waiting, so the account gets them so.
int boundCardStates(StatementExecutor &ex, const ExchangeTime &time);

// This device's merged dates of the exchange: a last review or first run beyond the latest date
// becomes the exchange's date; a first run earlier than the account's, taken by a clock off the
// server's, yields to the account's. Answers how many changed.
int boundMergedDates(const ExchangeTime &time, const SyncAnswer &answer, sync_merged_stats::LocalChanges &changes);

// The log line of a run whose clock is off or whose dates were bounded.
QString logLine(const ExchangeTime &time, const Bounded &bounded);

} // namespace device_clock
} // namespace tolva
