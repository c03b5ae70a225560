#include "features/sync/sync_id_claims.h"

#include "core/database/database_connection.h"
#include "core/log.h"
#include "features/sync/sync_row_versions.h"
#include "features/sync/sync_upload_receipts.h"
#include "features/sync/sync_wire.h"

namespace tolva::sync_id_claims {

using namespace sync_tracked_rows;
using namespace sync_row_versions;
using namespace sync_upload_receipts;

namespace {

// The other device's row under an id this device claimed, when it is the same card or category:
// a version of it this database held, or, for a row carried from an account it was held with, a
// row with a text in common (as for unsure rows). The later copy of the two is kept (the claim
// stays the other device's); this one is sent when it is the later.
bool sameCarriedRow(StatementExecutor &ex, const QString &table, const QString &key, bool carried, const SyncAnswer &answer, Echoes *echoes)
{
    if (!echoes || (table != kUserCard && table != kUserCategory))
        return false;
    const SqlRows local = ex.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {key.toLongLong()});
    if (local.empty())
        return false;
    if (const auto found = answerRows(answer, table).find(key)) {
        const Json row = found->json();
        if (!heldVersion(ex, table, key, row, answer) && !(carried && sameThing(table, local.front(), row)))
            return false;
        if (!sameContent(local.front(), row, QStringLiteral("id")) &&
            !accountCopyIsLater(ex, echoes->account, table, key, local.front(), row, answer))
            echoes->older.insert({table, key});
        if (table == kUserCard && stateAhead(ex, answer, key))
            echoes->older.insert({kCardStat, key});
        logInfo(kTag, QStringLiteral("syncNow : %1 %2 d'un autre appareil est la ligne de cet appareil : elle reste").arg(table, key));
        return true;
    }
    return false;
}

} // namespace

void createTables(StatementExecutor &ex)
{
    // The ids this device claimed (see claimRows); `carried`: the row had been held with an
    // account before (the same card may come from another database that held it too).
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_claim (table_name TEXT NOT NULL, id TEXT NOT NULL, "
                              "carried INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
    if (ex.select(QStringLiteral("SELECT 1 FROM pragma_table_info('sync_claim') WHERE name = 'carried'")).empty())
        ex.execute(QStringLiteral("ALTER TABLE sync_claim ADD COLUMN carried INTEGER NOT NULL DEFAULT 0"));
}

// Rows whose id this device claimed and another device's claim overwrote: the account's row
// under that id is the other device's. This device's row becomes one the account has not seen,
// moved away from that id by the answer that brings the other row. Unless that row is the same
// card or category, carried there by another database as well (see sameCarriedRow): then it
// stays under its id.
void disownOverwritten(StatementExecutor &ex, const SyncAnswer &answer, Echoes *echoes)
{
    const QString device = receiptName(ex);
    const SyncAnswerRows *variables = answer.rows(kVariable);
    for (size_t i = 0; variables && i < variables->size(); ++i) {
        const Json row = variables->json(i);
        const Json *name = syncMember(row, "name");
        const Json *value = syncMember(row, "value");
        if (!name || !name->is_string() || !value)
            continue;
        const QString claim = QString::fromStdString(name->get<std::string>());
        if (!claim.startsWith(kClaimPrefix) || jsonText(*value) == device)
            continue;
        const QString rest = claim.mid(kClaimPrefix.size());
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        if (dot <= 0)
            continue;
        const QString table = rest.left(dot);
        const QString key = rest.mid(dot + 1);
        const SqlRows claimed = ex.select(QStringLiteral("SELECT carried FROM sync_claim WHERE table_name = ? AND id = ?"), {table, key});
        if (claimed.empty())
            continue;
        ex.execute(QStringLiteral("DELETE FROM sync_claim WHERE table_name = ? AND id = ?"), {table, key});
        if (sameCarriedRow(ex, table, key, claimed.front().at(0).toOptionalInt().value_or(0) != 0, answer, echoes))
            continue;
        ex.execute(QStringLiteral("DELETE FROM sync_known_key WHERE table_name = ? AND id = ?"), {table, key});
        if (table == kUserCard)
            ex.execute(QStringLiteral("DELETE FROM sync_known_key WHERE table_name = ? AND id = ?"), {kCardStat, key});
        logInfo(kTag, QStringLiteral("syncNow : %1 %2 de cet appareil remplacée par la ligne d'un autre appareil : elle sera déplacée").arg(table, key));
    }
}

std::vector<Json> claimRows(StatementExecutor &ex, const std::vector<Claim> &claims)
{
    std::vector<Json> rows;
    if (claims.empty())
        return rows;
    const std::string device = receiptName(ex).toStdString();
    for (const Claim &c : claims) {
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_claim (table_name, id, carried) VALUES (?, ?, EXISTS (SELECT 1 FROM "
                                  "sync_held_row WHERE table_name = ? AND id = ? AND seq > 0))"),
                   {c.table, c.key, c.table, c.key});
        rows.push_back({{"name", (kClaimPrefix + c.table + QLatin1Char('.') + c.key).toStdString()}, {"value", device}});
    }
    return rows;
}

// A change held back under an id this device still holds: the account's copy in this
// answer is the older one (sent, the change would have replaced it), unless another
// database carried the same card there and went further: a state with more answers, or
// an edit of a version this device held and left unchanged since.
void settleUnconfirmed(StatementExecutor &ex, const SyncAnswer &answer, const Withheld &withheld, Echoes &echoes)
{
    for (const auto &[table, selection] : withheld) {
        if (selection.unconfirmed.empty())
            continue;
        const QSet<QString> known = knownKeys(ex, table);
        const QSet<QString> unconfirmed(selection.unconfirmed.begin(), selection.unconfirmed.end());
        std::map<QString, SyncAnswerRow> brought;
        for (const auto &[key, row] : answerRows(answer, table)) {
            if (unconfirmed.contains(key))
                brought.insert_or_assign(key, row);
        }
        for (const QString &key : selection.unconfirmed) {
            if (!known.contains(key))
                continue;
            if (const auto it = brought.find(key); it != brought.end()) {
                if (table == kCardStat && !stateAhead(ex, answer, key))
                    continue;
                if (table == kUserCard || table == kUserCategory) {
                    const Json remote = it->second.json();
                    const auto local = differingLocalRow(ex, table, key, remote);
                    if (local && accountCopyIsLater(ex, echoes.account, table, key, *local, remote, answer))
                        continue;
                }
            }
            echoes.older.insert({table, key});
        }
    }
}

} // namespace tolva::sync_id_claims
