#pragma once

// Uploads are remembered: before a request that carries rows the account may not have is sent,
// those rows are written down with a receipt number (`sync_state`, `sync_upload`), and the
// request carries the receipt as a variable that only this device writes. An answer that comes
// back says whether that upload reached the account (the receipt the account holds): a retry
// after a lost answer or a kill then knows its own rows when they come back, so nothing is
// counted twice or moved again.
//
// Everything here runs on the course database's worker, inside the exchange's own jobs.

#include "features/sync/sync_tracked_rows.h"

#include <optional>
#include <vector>

namespace tolva::sync_upload_receipts {

using sync_tracked_rows::Echoes;
using sync_tracked_rows::Json;

// Creates the upload's tables: the engine's state (`sync_state`) and the rows of the upload
// waiting for its outcome (`sync_upload`).
void createTables(StatementExecutor &ex);
// The name of this device's receipt variable, drawn once; claims and shares name the device by it.
QString receiptName(StatementExecutor &ex);

// The upload a request may carry: a receipt number and the variable it is written to. None
// while an earlier upload waits for its outcome (its receipt must come back unchanged).
struct Receipt {
    qint64 seq = 0;
    QString name;
};
std::optional<Receipt> nextReceipt(StatementExecutor &ex);
// Whether the row is one whose upload is written down (rows the account may not have, or
// that are merged).
bool isRemembered(const QString &table, const Json &row);
// Writes down the upload before it leaves: its receipt and its rows (table, key, row as sent).
struct SentRow {
    QString table;
    QString key;
    Json row;
};
void recordUpload(StatementExecutor &ex, const Receipt &receipt, const std::vector<SentRow> &rows);
// First step of applying an answer: settles the upload that waited for its outcome. `carried`:
// the receipt this exchange's request carried (0 for none).
Echoes settleUpload(StatementExecutor &ex, const SyncAnswer &answer, qint64 carried);

} // namespace tolva::sync_upload_receipts
