#pragma once

// Ids claimed: a device that sends a row the account has not seen sends with it a claim of its
// id (a variable that only the server keeps, naming the device). Two devices that checked an id
// free at the same time both send it; the server keeps the later row and the later claim. The
// device whose claim an answer shows overwritten by another device's moves its row away (it
// still has it) and sends it again, so neither row is lost. Until the first answer of a
// synchronisation has shown that, a change of a row under a claimed id waits (sent, it would
// overwrite the other device's row).
//
// Everything here runs on the course database's worker, inside the exchange's own jobs.

#include "features/sync/sync_tracked_rows.h"

#include <vector>

namespace tolva::sync_id_claims {

using sync_tracked_rows::Echoes;
using sync_tracked_rows::Json;
using sync_tracked_rows::Withheld;

// Creates the table of the ids this device claimed (`sync_claim`).
void createTables(StatementExecutor &ex);

struct Claim {
    QString table;
    QString key;
};
// The claims' variable rows for these rows (written down here before they leave).
std::vector<Json> claimRows(StatementExecutor &ex, const std::vector<Claim> &claims);

// Rows whose id this device claimed and another device's claim overwrote (the answer shows the
// other device's claim): this device's row becomes one the account has not seen, moved away
// by the answer that brings the other row; unless it is the same card or category, carried
// there by another database too: it stays, and the later copy of the two is kept.
void disownOverwritten(StatementExecutor &ex, const SyncAnswer &answer, Echoes *echoes);
// A change held back under an id this device still holds (Selection::unconfirmed): the account's
// copy in this answer is the older one (sent, the change would have replaced it) and this one
// goes again, unless another database carried the same card there and went further: a state with
// more answers, or an edit of a version this device held and left unchanged since.
void settleUnconfirmed(StatementExecutor &ex, const SyncAnswer &answer, const Withheld &withheld, Echoes &echoes);

} // namespace tolva::sync_id_claims
