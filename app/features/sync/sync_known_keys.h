#pragma once

// Which of this device's rows the account has seen, and so what a request carries. Rows that each
// device numbers by itself (own cards above 90000000 with their state rows, own categories,
// statistics) and the merged variables are tracked: the device remembers which of their keys the
// account has seen (sent or received, `sync_known_key`). The first exchange of a synchronisation
// holds back the rows the account has not seen and the merged rows; its answer settles their ids
// (sync_id_claims, sync_row_moves) and values (sync_merged_stats), and a later exchange sends
// them. A statistic the account has not seen whose value is 0 (the rows a new database seeds)
// carries nothing and is never sent. Rows that may be the account's own as well (waiting when the
// database took these tables, or after a change of account) are unsure (`sync_unsure_key`) until
// an answer with every row of the account tells.
//
// Everything here runs on the course database's worker, inside the exchange's own jobs.

#include "features/sync/sync_merged_stats.h"
#include "features/sync/sync_tracked_rows.h"

#include <limits>
#include <map>
#include <vector>

namespace tolva::sync_known_keys {

using sync_merged_stats::LocalChanges;
using sync_tracked_rows::Echoes;
using sync_tracked_rows::Json;
using sync_tracked_rows::Selection;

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

// Own cards and categories that waited for an exchange when the device took this release: an
// edit of the account's row or a row the account lacks. While some are unsure the first
// exchange asks for every row of the account, and its answer settles them: a row of the same id
// that is the same card (a text in common) or category (its name) is this device's own, older;
// another is moved away from.
bool hasUnsureRows(StatementExecutor &ex);

// What an exchange did with a tracked table: the keys sent, what it held back or left out, and
// the rows as sent, by key (for the values the account now has).
struct Exchanged {
    QString table;
    std::vector<QString> sent;
    Selection selection;
    std::map<QString, Json> sentRows;
};
// After the answer was applied and the change log cleared: the keys sent and received are known
// to the account with the values exchanged, held back rows and this device's copies of rows the
// account holds older (`echoes`) wait in the change log, zero statistics left out leave it.
void rememberExchanged(StatementExecutor &ex, const SyncAnswer &answer, const std::vector<Exchanged> &tables, qint64 logLimit,
                       const LocalChanges &changes, const Echoes &echoes);
// After an answer with every row of the account: the unsure rows it did not move are settled.
void settleUnsureKeys(StatementExecutor &ex, const std::vector<Exchanged> &tables);
// The keys known are `account`'s (none: unchanged).
void keepKeysFor(StatementExecutor &ex, const QString &account);

} // namespace tolva::sync_known_keys
