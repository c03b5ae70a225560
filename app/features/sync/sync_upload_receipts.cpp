/*
 * Keeps a record of one upload whose outcome is not yet known, so that a later answer can settle
 * it. recordUpload writes the sent rows and sets the receipt number as both the last one used
 * (`seq`) and the pending one, all in one atomic block. nextReceipt gives no new number while
 * `pending` exists. settleUpload, run when an answer is applied, decides whether the pending
 * upload reached the account, and if so remembers the stored rows and returns them as echoes.
 * Either way it clears the rows and the pending mark, which lets nextReceipt give numbers again.
 */
#include "features/sync/sync_upload_receipts.h"

#include "core/database/database_connection.h"
#include "core/log.h"
#include "features/sync/sync_numbers.h"
#include "features/sync/sync_wire.h"

#include <QRandomGenerator>

namespace tolva::sync_upload_receipts {

using namespace sync_tracked_rows;

// Both tables are WITHOUT ROWID with primary keys, so each state name and each (table, id) pair is
// held once; IF NOT EXISTS makes repeated calls harmless.
void createTables(StatementExecutor &ex)
{
    // The account the keys belong to, the receipt variable's name, the last receipt number and
    // the one whose outcome is not known yet.
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_state (name TEXT NOT NULL PRIMARY KEY, value TEXT) WITHOUT ROWID"));
    // The rows of that upload, as they were sent.
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_upload (table_name TEXT NOT NULL, id TEXT NOT NULL, row TEXT, "
                              "PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
}

// The name of this device's receipt variable, drawn once.
QString receiptName(StatementExecutor &ex)
{
    std::optional<QString> name = stateValue(ex, QStringLiteral("receipt"));
    // The name is drawn only when no `receipt` state exists and is stored at once, so every later
    // call returns the same name; the suffix is a 64-bit system random number in unpadded hex.
    if (!name) {
        name = kReceiptPrefix + QString::number(QRandomGenerator::system()->generate64(), 16);
        setState(ex, QStringLiteral("receipt"), *name);
    }
    return *name;
}

std::optional<Receipt> nextReceipt(StatementExecutor &ex)
{
    // No new receipt is given while an earlier one is pending, so at most one upload waits for its
    // outcome at a time.
    if (stateValue(ex, QStringLiteral("pending")))
        return std::nullopt;
    // The next number is one past the stored `seq`; with no `seq` the empty text converts to 0, so
    // the first receipt is 1.
    return Receipt{stateValue(ex, QStringLiteral("seq")).value_or(QString()).toLongLong() + 1, receiptName(ex)};
}

bool isRemembered(const QString &table, const Json &row)
{
    // The key is read from the member named by the table's key column; a missing key, or one with
    // no text form, gives false, otherwise isTrackedKey decides on the key's text.
    const Json *key = syncMember(row, keyColumn(table).toLatin1().constData());
    const std::optional<QString> text = key ? syncKeyText(*key) : std::nullopt;
    return text && isTrackedKey(table, *text);
}

void recordUpload(StatementExecutor &ex, const Receipt &receipt, const std::vector<SentRow> &rows)
{
    // The old rows are deleted before the new ones go in, and both state values are set in the
    // same atomic block, so the stored rows always belong to the pending receipt.
    ex.atomically([&] {
        ex.execute(QStringLiteral("DELETE FROM sync_upload"));
        for (const SentRow &row : rows)
            ex.execute(QStringLiteral("INSERT OR REPLACE INTO sync_upload (table_name, id, row) VALUES (?, ?, ?)"),
                       {row.table, row.key, QString::fromStdString(row.row.dump())});
        // `seq` is never rolled back, even for an upload later found lost, so a receipt number is
        // not handed out twice.
        setState(ex, QStringLiteral("seq"), QString::number(receipt.seq));
        setState(ex, QStringLiteral("pending"), QString::number(receipt.seq));
    });
}

Echoes settleUpload(StatementExecutor &ex, const SyncAnswer &answer, qint64 carried)
{
    Echoes echoes;
    const std::optional<QString> pending = stateValue(ex, QStringLiteral("pending"));
    // With nothing pending the answer is not read and no table is touched.
    if (!pending)
        return echoes;
    const qint64 seq = pending->toLongLong();
    // This exchange's own receipt settles it at once; carried 0 means none and never matches.
    // Example: pending 7 and carried 7 give true; carried 0 or 6 falls through to the variable
    // check.
    bool reached = carried != 0 && carried == seq;
    if (!reached) {
        // The account's receipt comes back when it changed since the last exchange: only an
        // upload that reached it changes it.
        const QString name = stateValue(ex, QStringLiteral("receipt")).value_or(QString());
        const SyncAnswerRows *variables = answer.rows(kVariable);
        // The answer's variable rows are scanned for the one named like this device's receipt; its
        // value reaches when it is at least the pending number, so 7 or 8 settles pending 7 as
        // received and 6 as lost. A later row with the same name overrides an earlier one.
        for (size_t i = 0; variables && i < variables->size(); ++i) {
            const Json row = variables->json(i);
            const Json *n = syncMember(row, "name");
            if (n && n->is_string() && QString::fromStdString(n->get<std::string>()) == name) {
                const auto value = syncNumber(syncMember(row, "value"));
                reached = value && qint64(*value) >= seq;
            }
        }
        logInfo(kTag, QStringLiteral("syncNow : envoi %1 de l'échange précédent %2").arg(seq).arg(reached ? QStringLiteral("reçu par le compte")
                                                                                                           : QStringLiteral("perdu")));
    }
    if (reached) {
        for (const SqlRow &r : ex.select(QStringLiteral("SELECT table_name, id, row FROM sync_upload"))) {
            const QString table = r.at(0).toOptionalText().value_or(QString());
            const QString key = r.at(1).toOptionalText().value_or(QString());
            // Parsing does not throw; a stored text that is not a JSON object, including a failed
            // parse, is skipped rather than remembered.
            const Json row = Json::parse(r.at(2).toOptionalText().value_or(QString()).toStdString(), nullptr, false);
            if (!row.is_object())
                continue;
            rememberRow(ex, table, key, row);
            echoes.rows[{table, key}] = row;
        }
    }
    // Cleared whether reached or lost: a lost upload's rows are not kept here, and removing
    // `pending` lets nextReceipt hand out seq + 1.
    ex.execute(QStringLiteral("DELETE FROM sync_upload"));
    ex.execute(QStringLiteral("DELETE FROM sync_state WHERE name = 'pending'"));
    return echoes;
}

} // namespace tolva::sync_upload_receipts
