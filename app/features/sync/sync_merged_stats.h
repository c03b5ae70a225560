#pragma once

// Rows that are merged rather than overwritten: the day's statistics and the application's
// totals and dates in `variable`. Gauges keep the larger, the first run the earlier, the last
// review date moves only with a review; a statistic the account has not seen joins the
// account's row of its day and name. Sums of several devices (the totals, each day's counters)
// are sums of each device's share (see Share below). They are held back by the first exchange
// and sent once merged.
//
// Everything here runs on the course database's worker, inside the exchange's own jobs.

#include "features/sync/sync_tracked_rows.h"

#include <map>
#include <optional>
#include <vector>

namespace tolva::sync_merged_stats {

using sync_tracked_rows::Json;
using sync_tracked_rows::Withheld;

// Creates the tables of shares (`sync_share`, `sync_sum`). A database that synchronised before
// shares (not a first synchronisation) counts its figures as the account's until an answer
// with every row of the account tells what it added.
void createTables(StatementExecutor &ex, bool firstSync);

// This device's rows that are merged with the account's, read before the answer is applied.
struct LocalChanges {
    struct Merged {
        QString table;
        QString key;
        QString name;
        std::optional<double> local;  // the value here
        std::optional<double> base;   // the account's value when this device last exchanged the row
        bool known = false;           // the account has the row (base may still be unknown)
        bool pending = false;         // changed here since the last exchange
        bool heldBack = false;
    };
    std::vector<Merged> merged;
};
// Before the answer is applied: notes the merged rows that the request held back or that changed
// during the exchange.
LocalChanges mergedChanges(StatementExecutor &ex, const SyncAnswer &answer, const Withheld &withheld, qint64 logLimit);
// After the answer was applied: merged rows take their merged value (and wait in the change log
// when the account lacks it). Sums are written by writeSums.
void writeMergedValues(StatementExecutor &ex, const SyncAnswer &answer, const LocalChanges &changes);

// A statistic that waited for an exchange at the update, whose id the account has for the same
// name and day, is the account's row changed here: merged with it as a row whose base is unknown.
void settleUnsureStats(StatementExecutor &ex, const SyncAnswer &answer);
// Joins each gauge the account has not seen to the account's row of the same day and name.
void foldUnseenStats(StatementExecutor &ex);

// Sums of several devices (the application's totals, each day's counters). Each device keeps its
// share of each sum apart, what it added, which only it grows; the account keeps every device's
// share as a row of its own, and a device merges the shares it gets by taking the larger value.
// The rows that the application and older releases read hold the sum of the shares. So a retried
// or replayed upload, shares carried to another account and back, or two devices writing at
// once never count an addition twice nor lose another device's.
struct Share {
    QString kind;
    QString device;
    qint64 value = 0;
    bool sentBefore = false; // an earlier request carried it
};
struct Shares {
    std::vector<Json> rows; // as the request carries them
    std::vector<Share> sent;
    qint64 heldBack = 0; // kept for after the answer
};
// What the rows of each kind hold here: a total's variable, the sum of a day's rows of a counter.
std::map<QString, qint64> localSums(StatementExecutor &ex);
// What this device added to each sum since the engine last wrote it joins its share.
void takeShares(StatementExecutor &ex);
// The shares the account lacks; none while `holdBack` (they are counted as held back).
Shares sharesToSend(StatementExecutor &ex, bool holdBack);
// After afterExchange: merges the answer's shares, writes each sum's rows and marks those the
// account lacks for sending. Answers how many rows wait to be sent.
int writeSums(StatementExecutor &ex, const SyncAnswer &answer, const std::vector<Share> &sent, const QString &account,
              bool everyRow);

} // namespace tolva::sync_merged_stats
