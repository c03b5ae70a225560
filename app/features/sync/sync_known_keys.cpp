#include "features/sync/sync_known_keys.h"

#include "core/database/database_connection.h"
#include "core/log.h"
#include "features/sync/sync_numbers.h"
#include "features/sync/sync_id_claims.h"
#include "features/sync/sync_row_versions.h"
#include "features/sync/sync_upload_receipts.h"
#include "features/sync/sync_wire.h"

#include <map>

namespace tolva::sync_known_keys {

using namespace sync_tracked_rows;
using namespace sync_row_versions;

namespace {

bool zeroStat(const SqlRow &row)
{
    const SqlValue &v = row.value(QStringLiteral("value"));
    if (emptyValue(v))
        return true;
    const auto n = syncNumber(v);
    return n && *n == 0;
}

// Every key of this database's own rows becomes the account's: rows of a database that
// synchronised before keys were kept. A merged row waiting for an exchange has no known base.
// An own card, category or statistic waiting for an exchange may be an edit of the account's row or a row
// made offline that the account lacks (another device may have given its id): it stays unsure
// until an answer with every row of the account tells.
void adoptEveryKey(StatementExecutor &ex, bool cardsAndStats)
{
    const auto unsure = [&ex](const QString &table, const QString &rows) {
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_unsure_key (table_name, id) SELECT ?, CAST(id AS TEXT) FROM ") + rows +
                       QStringLiteral(" AND CAST(id AS TEXT) IN (SELECT id FROM new_elem WHERE table_name = ?)"),
                   {table, table});
    };
    if (cardsAndStats) {
        unsure(kUserCard, QStringLiteral("user_card WHERE id > 90000000"));
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id) SELECT 'user_card', CAST(id AS TEXT) FROM user_card "
                                  "WHERE id > 90000000 AND CAST(id AS TEXT) NOT IN (SELECT id FROM sync_unsure_key WHERE table_name = "
                                  "'user_card')"));
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id) SELECT 'card_stat', CAST(card_id AS TEXT) FROM "
                                  "card_stat WHERE card_id > 90000000 AND CAST(card_id AS TEXT) NOT IN (SELECT id FROM sync_unsure_key "
                                  "WHERE table_name = 'user_card')"));
        unsure(kStat, QStringLiteral("stat WHERE 1"));
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id, value) SELECT 'stat', CAST(id AS TEXT), value FROM stat "
                                  "WHERE CAST(id AS TEXT) NOT IN (SELECT id FROM sync_unsure_key WHERE table_name = 'stat')"));
    }
    unsure(kUserCategory, QStringLiteral("user_category WHERE 1"));
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id) SELECT 'user_category', CAST(id AS TEXT) FROM user_category "
                              "WHERE CAST(id AS TEXT) NOT IN (SELECT id FROM sync_unsure_key WHERE table_name = 'user_category')"));
    QStringList names = kSummedVariables;
    names << kFirstRun << kLastReview;
    for (const QString &name : names)
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id, value) SELECT 'variable', name, CASE WHEN name IN "
                                  "(SELECT id FROM new_elem WHERE table_name = 'variable') THEN NULL ELSE value END FROM variable WHERE name = ?"),
                   {name});
}

// A database signed in to an account (`account`, when known) that may have been signed out
// before these tables: own cards and categories that no change waits for came from an account or
// went to one (only an exchange clears the change log), maybe this one. The first answer tells
// its copies from other rows.
void markUnsureAfterSignOut(StatementExecutor &ex, const QString &account)
{
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_unsure_key (table_name, id) SELECT 'user_card', CAST(id AS TEXT) FROM "
                              "user_card WHERE id > 90000000 AND CAST(id AS TEXT) NOT IN (SELECT id FROM new_elem WHERE "
                              "table_name = 'user_card')"));
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_unsure_key (table_name, id) SELECT 'user_category', CAST(id AS TEXT) "
                              "FROM user_category WHERE CAST(id AS TEXT) NOT IN (SELECT id FROM new_elem WHERE table_name = "
                              "'user_category')"));
    // Unchanged since it left, most likely, the account it signs in to: that account's
    // copy of such a row is not older than this one.
    if (!account.isEmpty()) {
        for (const QString &table : {kUserCard, kUserCategory}) {
            for (const QString &key : unsureKeys(ex, table))
                rememberLeftRow(ex, account, table, key);
        }
    }
    // A row that no change waits for, or a card's state row, shows that this database
    // exchanged before (a new database's rows all wait): an own row changed since may be
    // an edit of the account's copy as well as a row made offline. Unsure too. When the
    // learner changed every own row since, a statistic or variable that waits for no change
    // and that no new database starts with still shows it (the seeds, written before the
    // change log: zero statistics, a regularity of 0, dates the statistics are dated at).
    const bool exchanged =
        !unsureKeys(ex, kUserCard).isEmpty() || !unsureKeys(ex, kUserCategory).isEmpty() ||
        !ex.select(QStringLiteral("SELECT 1 FROM card_stat WHERE CAST(card_id AS TEXT) NOT IN (SELECT id FROM new_elem WHERE "
                                  "table_name = 'card_stat') LIMIT 1"))
             .empty() ||
        !ex.select(QStringLiteral("SELECT 1 FROM stat WHERE CAST(value AS REAL) <> 0 AND CAST(id AS TEXT) NOT IN (SELECT id FROM "
                                  "new_elem WHERE table_name = 'stat') LIMIT 1"))
             .empty() ||
        !ex.select(QStringLiteral("SELECT 1 FROM variable v WHERE v.name NOT IN (SELECT id FROM new_elem WHERE table_name = "
                                  "'variable') AND CASE WHEN v.name = 'nbDayRegularity' THEN CAST(v.value AS REAL) <> 0 WHEN "
                                  "v.name IN ('FirstRunTime', ?) THEN NOT EXISTS (SELECT 1 FROM stat WHERE date = CAST(v.value "
                                  "AS REAL)) ELSE 1 END LIMIT 1"),
                   {kLastReview})
             .empty();
    if (exchanged) {
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_unsure_key (table_name, id) SELECT 'user_card', CAST(id AS TEXT) FROM "
                                  "user_card WHERE id > 90000000"));
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_unsure_key (table_name, id) SELECT 'user_category', CAST(id AS TEXT) "
                                  "FROM user_category"));
    }
    // A date of last review beside answered cards is a review's, maybe brought from the
    // account left (a database's starting date has none beside it): the account signed
    // in to gets it, as the larger of the two.
    ex.execute(QStringLiteral("INSERT INTO new_elem (table_name, id) SELECT 'variable', name FROM variable WHERE name = ? AND "
                              "EXISTS (SELECT 1 FROM card_stat WHERE reponseNb > 0) AND NOT EXISTS (SELECT 1 FROM new_elem WHERE "
                              "table_name = 'variable' AND id = ?)"),
               {kLastReview, kLastReview});
}

} // namespace

bool prepare(StatementExecutor &ex, bool firstSync, const QString &account)
{
    const bool keysExisted = hasTable(ex, QStringLiteral("sync_known_key"));
    const bool stateExisted = hasTable(ex, QStringLiteral("sync_state"));
    // `value`: a merged row's value as the account had it at the last exchange that carried it.
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_known_key (table_name TEXT NOT NULL, id TEXT NOT NULL, value TEXT, "
                              "PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_unsure_key (table_name TEXT NOT NULL, id TEXT NOT NULL, "
                              "PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
    sync_upload_receipts::createTables(ex);
    sync_row_versions::createTables(ex);
    sync_id_claims::createTables(ex);
    sync_merged_stats::createTables(ex, firstSync);
    if (!stateExisted) {
        // Synchronised before these tables: what it holds came from the account or went to it,
        // also the rows that wait for an exchange (edits of rows the account has).
        if (!firstSync)
            adoptEveryKey(ex, !keysExisted);
        else
            markUnsureAfterSignOut(ex, account);
        setState(ex, QStringLiteral("version"), QStringLiteral("2"));
    }
    const std::optional<QString> owner = stateValue(ex, QStringLiteral("account"));
    bool keep = !firstSync;
    if (!account.isEmpty() && owner)
        keep = owner->compare(account, Qt::CaseInsensitive) == 0;
    if (!keep)
        forgetKnownKeys(ex);
    return firstSync && keep;
}

bool forgetKnownKeys(StatementExecutor &ex, const QString &account)
{
    // A switch whose exchange reached the account before the run failed is a switch again on the
    // next attempt (the database's account name is restored): what the engine knows, and the
    // upload waiting for its outcome, are that account's already.
    const std::optional<QString> owner = account.isEmpty() ? std::nullopt : stateValue(ex, QStringLiteral("account"));
    if (owner && owner->compare(account, Qt::CaseInsensitive) == 0)
        return true;
    // A date of last review that the account had is a review's (a database's starting date
    // never reaches an account): the next account gets it too.
    ex.execute(QStringLiteral("INSERT INTO new_elem (table_name, id) SELECT 'variable', k.id FROM sync_known_key k JOIN variable v ON "
                              "v.name = k.id WHERE k.table_name = 'variable' AND k.id = ? AND k.value IS NOT NULL AND CAST(v.value AS "
                              "REAL) = CAST(k.value AS REAL) AND NOT EXISTS (SELECT 1 FROM new_elem WHERE table_name = 'variable' AND "
                              "id = k.id)"),
               {kLastReview});
    // Own cards and categories the account being left had seen may be the next account's own
    // too (carried there before, or an account this database returns to): a row of the same id
    // there that is the same card or category is this device's copy, another is moved away from.
    // Rows no account saw stay unseen: they move on any collision.
    ex.execute(QStringLiteral("DELETE FROM sync_unsure_key WHERE table_name NOT IN ('user_card', 'user_category')"));
    // What the account being left holds of them, as far as this device knows: the rows it
    // exchanged and did not change since. Back on that account, such a row is not the newer copy.
    if (const auto owner = stateValue(ex, QStringLiteral("account")); owner && hasTable(ex, QStringLiteral("sync_left_row"))) {
        const QString account = owner->trimmed().toLower();
        ex.execute(QStringLiteral("DELETE FROM sync_left_row WHERE account = ?"), {account});
        for (const QString &table : {kUserCard, kUserCategory}) {
            const QSet<QString> changed = pendingKeys(ex, table, std::numeric_limits<qint64>::max());
            for (const QString &key : knownKeys(ex, table)) {
                if (!changed.contains(key) && isOwnKey(table, key))
                    rememberLeftRow(ex, account, table, key);
            }
        }
    }
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_unsure_key (table_name, id) SELECT k.table_name, k.id FROM sync_known_key k "
                              "WHERE (k.table_name = 'user_card' AND EXISTS (SELECT 1 FROM user_card u WHERE u.id > 90000000 AND "
                              "CAST(u.id AS TEXT) = k.id)) OR (k.table_name = 'user_category' AND EXISTS (SELECT 1 FROM user_category c "
                              "WHERE CAST(c.id AS TEXT) = k.id))"));
    ex.execute(QStringLiteral("DELETE FROM sync_known_key"));
    // The shares go to the next account with the figures they make (as the rows do); an account
    // that has them already keeps the larger of each.
    ex.execute(QStringLiteral("UPDATE sync_share SET account = 0, sent = 0"));
    ex.execute(QStringLiteral("DELETE FROM sync_claim"));
    ex.execute(QStringLiteral("DELETE FROM sync_upload"));
    ex.execute(QStringLiteral("DELETE FROM sync_state WHERE name IN ('pending', 'account')"));
    return false;
}

Selection select(StatementExecutor &ex, const QString &table, SqlRows &rows, bool holdBack, bool onlyNew, qint64 logLimit, bool keptOwn,
                 bool statesHeld)
{
    Selection selection;
    const bool tracked = isDeviceNumbered(table) || table == kVariable;
    if (rows.empty() || (!tracked && !onlyNew))
        return selection;
    const QSet<QString> known = tracked ? knownKeys(ex, table) : QSet<QString>();
    const QSet<QString> pending = pendingKeys(ex, table, logLimit);
    // Ids this device claimed: another device that checked one free at the same time may have
    // overwritten the claim, unseen here yet. A change sent under it would overwrite that
    // device's row; the answer tells first (a card's state row goes with its card's claim).
    QSet<QString> claimed;
    if (holdBack && (table == kUserCard || table == kCardStat || table == kUserCategory)) {
        for (const SqlRow &r : ex.select(QStringLiteral("SELECT id FROM sync_claim WHERE table_name = ?"),
                                         {table == kCardStat ? kUserCard : table}))
            claimed.insert(r.at(0).toOptionalText().value_or(QString()));
    }
    const QString column = table == QLatin1String("user_variable") ? QStringLiteral("name") : keyColumn(table);
    std::optional<CategoryNames> names;
    SqlRows kept;
    kept.reserve(rows.size());
    for (SqlRow &row : rows) {
        const std::optional<QString> key = syncKeyText(row.value(column));
        if (!key) {
            kept.push_back(std::move(row));
            continue;
        }
        if (table == kVariable && key->startsWith(kReceiptPrefix))
            continue; // receipts are written by their device alone
        const bool isKnown = known.contains(*key);
        const QString name = table == kStat ? row.value(QStringLiteral("name")).toOptionalText().value_or(QString()) : *key;
        const Merge merge = tracked ? mergeOf(table, name) : Merge::none;
        if (merge != Merge::none && (table == kVariable || isKnown)) {
            // Merged with the account's value once the answer has brought it.
            if (!holdBack) {
                // A full re-send too: the date of last review goes with a review or as the
                // account's own value, never as a database's starting date.
                if (merge == Merge::review && !isKnown && !pending.contains(*key))
                    continue;
                kept.push_back(std::move(row));
            } else if (pending.contains(*key) || (!isKnown && (merge == Merge::sum || merge == Merge::earlier))) {
                selection.heldBack.push_back(*key);
            }
            continue;
        }
        if (isDeviceNumbered(table) && isOwnKey(table, *key) && !isKnown) {
            if (table == kStat && zeroStat(row)) {
                selection.leftOut.push_back(*key);
            } else if (holdBack) {
                selection.heldBack.push_back(*key);
            } else {
                if (table != kCardStat)
                    selection.claimed.push_back(*key);
                kept.push_back(std::move(row));
            }
            continue;
        }
        // Only a change waits: a first exchange reads every row too, and the account's copy of
        // an unchanged one is not older (another device's edit may have reached it since).
        if (isKnown && claimed.contains(*key) && pending.contains(*key)) {
            selection.heldBack.push_back(*key);
            selection.unconfirmed.push_back(*key);
            continue;
        }
        // Waiting, but not edited here since this device last held it as an account did: sent
        // because the account's copy was older, by an exchange that did not end. The account may
        // hold a later edit by now (the server keeps the last row written): the answer tells.
        if (holdBack && isKnown && pending.contains(*key) && isOwnKey(table, *key) && (table == kUserCard || table == kUserCategory)) {
            if (!names)
                names = localCategoryNames(ex);
            if (unchangedSinceHeld(ex, table, *key, row, *names)) {
                selection.heldBack.push_back(*key);
                selection.recheck.push_back(*key);
                continue;
            }
        }
        // Signed in again to the account the keys belong to: it has every row that did not
        // change since.
        if ((onlyNew || (keptOwn && isDeviceNumbered(table) && isOwnKey(table, *key))) && !pending.contains(*key))
            continue;
        // Sent at once, this database's state of a course card would replace a later one the
        // account holds (the server keeps the last row written): the answer tells first, which
        // holds the account's state when it changed since this database last exchanged.
        if (holdBack && table == kCardStat && !isOwnKey(table, *key) && (statesHeld || pending.contains(*key))) {
            selection.heldBack.push_back(*key);
            continue;
        }
        kept.push_back(std::move(row));
    }
    rows = std::move(kept);
    return selection;
}

bool hasUnsureRows(StatementExecutor &ex)
{
    return !ex.select(QStringLiteral("SELECT 1 FROM sync_unsure_key LIMIT 1")).empty() || stateValue(ex, QStringLiteral("adopt"));
}

// After the answer was applied and the change log cleared: the keys sent and received are known
// to the account with the values exchanged, held back rows and this device's copies of rows the
// account holds older wait in the change log, zero statistics left out leave it, and rows sent as
// rows the account lacked are no longer unsure. Merged rows wait only when the account lacks their
// value (see sync_merged_stats::writeMergedValues).
void rememberExchanged(StatementExecutor &ex, const SyncAnswer &answer, const std::vector<Exchanged> &tables, qint64 logLimit,
                       const LocalChanges &changes, const Echoes &echoes)
{
    QSet<QString> merged;
    for (const LocalChanges::Merged &c : changes.merged)
        merged.insert(c.table + QLatin1Char('/') + c.key);
    for (const Exchanged &t : tables) {
        const QString column = keyColumn(t.table);
        for (const QString &key : t.sent) {
            const auto row = t.sentRows.find(key);
            if (row != t.sentRows.end())
                rememberRow(ex, t.table, key, row->second);
            else if (isTrackedKey(t.table, key))
                rememberKey(ex, t.table, key, std::nullopt, false);
        }
        // Of the rows held back, those the answer brought (and wrote).
        const QSet<QString> heldBack(t.selection.heldBack.begin(), t.selection.heldBack.end());
        QSet<QString> received;
        for (const auto &[key, row] : answerRows(answer, t.table)) {
            // The device's own upload coming back did not replace the row: it still waits.
            if (heldBack.contains(key) && !echoes.isEcho(t.table, key, row))
                received.insert(key);
            if (isTrackedKey(t.table, key))
                rememberRow(ex, t.table, key, row.json());
        }
        // Held back: sent by the next exchange, also when the change log never had them (rows
        // written before it existed). Merged rows wait only when the account lacks their value.
        const auto waitToBeSent = [&](const QString &key) {
            ex.execute(QStringLiteral("INSERT INTO new_elem (table_name, id) SELECT ?, ? WHERE EXISTS (SELECT 1 FROM ") + t.table +
                           QStringLiteral(" WHERE ") + column +
                           QStringLiteral(" = ?) AND NOT EXISTS (SELECT 1 FROM new_elem WHERE table_name = ? AND id = ?)"),
                       {t.table, key, key, t.table, key});
        };
        for (const QString &held : t.selection.heldBack) {
            if (!received.contains(held) && !merged.contains(t.table + QLatin1Char('/') + held))
                waitToBeSent(held);
        }
        // This device's copy of a row the account holds older: sent by the next exchange.
        for (const auto &[table, key] : echoes.older) {
            if (table == t.table)
                waitToBeSent(key);
        }
        for (const QString &left : t.selection.leftOut)
            ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = ? AND id = ? AND rowid <= ?"), {t.table, left, logLimit});
        // Sent as rows the account lacked: it holds them under these ids now.
        if (t.table == kUserCard || t.table == kUserCategory) {
            for (const QString &key : t.selection.claimed)
                ex.execute(QStringLiteral("DELETE FROM sync_unsure_key WHERE table_name = ? AND id = ?"), {t.table, key});
        }
    }
}

// The answer held every row of the account: the unsure rows it did not move are settled, but
// for own cards and categories held back that it lacks: until they reach it, another device
// may bring the same card under that id (carried from the same account), which is this one.
void settleUnsureKeys(StatementExecutor &ex, const std::vector<Exchanged> &tables)
{
    QSet<QString> stillOut;
    for (const Exchanged &t : tables) {
        if (t.table != kUserCard && t.table != kUserCategory)
            continue;
        const QSet<QString> known = knownKeys(ex, t.table);
        for (const QString &key : t.selection.heldBack) {
            if (!known.contains(key))
                stillOut.insert(t.table + QLatin1Char('/') + key);
        }
    }
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT table_name, id FROM sync_unsure_key"))) {
        const QString table = r.at(0).toOptionalText().value_or(QString());
        const QString key = r.at(1).toOptionalText().value_or(QString());
        if (!stillOut.contains(table + QLatin1Char('/') + key))
            ex.execute(QStringLiteral("DELETE FROM sync_unsure_key WHERE table_name = ? AND id = ?"), {table, key});
    }
}

// The next first synchronisation keeps the keys when it is with this account.
void keepKeysFor(StatementExecutor &ex, const QString &account)
{
    if (!account.isEmpty())
        setState(ex, QStringLiteral("account"), account);
}

} // namespace tolva::sync_known_keys
