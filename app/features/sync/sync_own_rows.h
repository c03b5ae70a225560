#pragma once

// Rows that each device numbers by itself: the learner's own cards (above 90000000, with their
// state rows), own categories and the statistics rows take the local highest id + 1, so two
// devices give one id to two different rows, and the server keeps one row per id. The device
// remembers which of its keys the account has seen (sent or received). The first exchange of a
// synchronisation holds back the rows the account has not seen; when an answer brings another
// row under the id of such a row, the device's row moves to a free id (an own card with its
// state and display rows, a category with the cards filed under it) and is sent by a later
// exchange. A statistic the account has not seen is added to the account's row of the same day
// and name (counters summed, gauges the larger), so neither device's figures are lost. A
// statistic the account has not seen whose value is 0 (the rows a new database seeds) carries
// nothing and is never sent.
//
// Merged rows: the day's counters and the totals of `variable` are the sum of each device's share
// (see Share below); gauges keep the larger, the first run the earlier, the last review date
// moves only with a review. They are held back by the first exchange and sent once merged.
//
// Uploads are remembered: before a request that carries rows the account may not have is sent,
// those rows are written down with a receipt number, and the request carries the receipt as a
// variable that only this device writes. An answer that comes back says whether that upload
// reached the account (the receipt the account holds): a retry after a lost answer or a kill
// then knows its own rows when they come back, so nothing is counted twice or moved again.
//
// Everything here runs on the course database's worker, inside the exchange's own jobs.

#include "core/database/sql_value.h"
#include "features/sync/sync_tracked_rows.h"
#include "features/sync/sync_merged_stats.h"

#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tolva {

class StatementExecutor;

namespace sync_own_rows {

using sync_tracked_rows::Echoes;
using sync_merged_stats::LocalChanges;

// Creates the engine's tables (keys the account has seen, the upload waiting for its outcome).
// A database that synchronised before they existed gets every key of its rows (the account
// has them). A first synchronisation forgets the keys unless it is with the account they
// belong to (a sign-in again after a sign-out). Answers whether the keys were kept for a first
// synchronisation: such an exchange sends only what the account lacks.
bool prepare(StatementExecutor &ex, bool firstSync, const QString &account = {});
// Another account: it has seen none of this device's keys, and the upload waiting for its
// outcome was another account's. Nothing changes when the keys are already `account`'s: answers
// whether they are.
bool forgetKnownKeys(StatementExecutor &ex, const QString &account = {});

// What becomes of the rows read for sending a table.
struct Selection {
    std::vector<QString> heldBack; // sent after the answer
    std::vector<QString> leftOut;  // zero statistics not seen by the account: never sent
    std::vector<QString> claimed;  // sent while the account has not seen them: their ids are claimed
    std::vector<QString> unconfirmed; // held back too: changed under an id claimed here, maybe taken since
    std::vector<QString> recheck;     // held back too: waiting, but no edit made here (see select)
};
// Removes from `rows` those that are held back (when `holdBack`) or left out. `onlyNew`: a first
// synchronisation with the account the keys belong to, which sends only rows that changed
// since the last exchange or that the account has not seen. `logLimit`: the change-log rows the
// request is built from. `keptOwn`: the same for this device's own rows alone (a switch tried
// again after its exchange reached the account, see forgetKnownKeys). `statesHeld`: a first
// exchange with an account that may hold later states of the course's cards (learnt on another
// device), answered with every row of the account: the course cards' state rows wait for it.
// Any holdBack exchange holds back the course cards' states changed here: its answer brings the
// account's state of such a card when another database changed it since, and the one answered
// last stays (see card_state_order.h).
Selection select(StatementExecutor &ex, const QString &table, SqlRows &rows, bool holdBack, bool onlyNew = false,
                 qint64 logLimit = std::numeric_limits<qint64>::max(), bool keptOwn = false, bool statesHeld = false);

// Notes the merged rows that the request held back or that changed during the exchange, then
// moves every row of the device that the account has not seen and that an answer row of the
// same id but other content would overwrite to a free id. `moved` counts the rows moved.
// `echoes` takes the account's older copies of unsure rows.
LocalChanges beforeApply(StatementExecutor &ex, const nlohmann::ordered_json &answer, const std::vector<std::pair<QString, Selection>> &withheld,
                         qint64 logLimit, int *moved = nullptr, Echoes *echoes = nullptr);

// Own cards and categories that waited for an exchange when the device took this release: an
// edit of the account's row or a row the account lacks. While some are unsure the first
// exchange asks for every row of the account, and its answer settles them: a row of the same id
// that is the same card (a text in common) or category (its name) is this device's own, older;
// another is moved away from.
bool hasUnsureRows(StatementExecutor &ex);

// After the answer was applied and the change log cleared: the keys sent and received are
// known to the account with the values exchanged, merged rows take their merged value (and wait
// in the change log when the account lacks it), unseen statistics join the account's row of
// their day and name, held back rows wait in the change log, zero statistics left out leave it.
struct Exchanged {
    QString table;
    std::vector<QString> sent;
    Selection selection;
    // The rows as sent, by key (for the values the account now has).
    std::map<QString, nlohmann::ordered_json> sentRows;
};
// `echoes`: this device's own rows that came back and were not written over the local ones.
// `everyRow`: the request asked for every row of the account (the unsure rows are settled).
void afterExchange(StatementExecutor &ex, const nlohmann::ordered_json &answer, const std::vector<Exchanged> &tables,
                   qint64 logLimit, const LocalChanges &changes, const QString &account = {}, const Echoes &echoes = {},
                   bool everyRow = false);

} // namespace sync_own_rows
} // namespace tolva
