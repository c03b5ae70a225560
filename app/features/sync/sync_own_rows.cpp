#include "features/sync/sync_own_rows.h"

#include "core/database/database_connection.h"
#include "core/log.h"
#include "features/cards/own_ids.h"
#include "features/sync/card_state_order.h"
#include "features/sync/sync_numbers.h"
#include "features/sync/own_card_move.h"
#include "features/sync/sync_wire.h"
#include "features/sync/sync_row_versions.h"
#include "features/sync/sync_upload_receipts.h"
#include "features/sync/sync_id_claims.h"
#include "features/sync/sync_row_moves.h"
#include "features/sync/sync_merged_stats.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace tolva::sync_own_rows {

using namespace sync_tracked_rows;
using namespace sync_row_versions;
using namespace sync_upload_receipts;
using namespace sync_id_claims;
using namespace sync_row_moves;
using namespace sync_merged_stats;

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

} // namespace

bool prepare(StatementExecutor &ex, bool firstSync, const QString &account)
{
    const bool keysExisted = hasTable(ex, QStringLiteral("sync_known_key"));
    const bool stateExisted = hasTable(ex, QStringLiteral("sync_state"));
    // `value`: a merged row's value as the account had it at the last exchange that carried it.
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_known_key (table_name TEXT NOT NULL, id TEXT NOT NULL, value TEXT, "
                              "PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
    // The account the keys belong to, the receipt variable's name, the last receipt number and
    // the one whose outcome is not known yet.
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_state (name TEXT NOT NULL PRIMARY KEY, value TEXT) WITHOUT ROWID"));
    // The rows of that upload, as they were sent.
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_upload (table_name TEXT NOT NULL, id TEXT NOT NULL, row TEXT, "
                              "PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_unsure_key (table_name TEXT NOT NULL, id TEXT NOT NULL, "
                              "PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
    // Own cards and categories as they were when this device last left each account (see
    // forgetKnownKeys): `digest` of their content.
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_left_row (account TEXT NOT NULL, table_name TEXT NOT NULL, id TEXT NOT NULL, "
                              "digest TEXT NOT NULL, PRIMARY KEY (account, table_name, id)) WITHOUT ROWID"));
    // Versions of own cards and categories this database held while an account held them too,
    // `seq` growing: they order its copy and an account's (see laterCopy). Rows it had before
    // get a mark (`seq` 0): what they were earlier is not known.
    const bool heldExisted = hasTable(ex, QStringLiteral("sync_held_row"));
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_held_row (table_name TEXT NOT NULL, id TEXT NOT NULL, digest TEXT NOT NULL, "
                              "seq INTEGER NOT NULL, PRIMARY KEY (table_name, id, digest)) WITHOUT ROWID"));
    if (!heldExisted) {
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_held_row (table_name, id, digest, seq) SELECT 'user_card', CAST(id AS TEXT), '', 0 "
                                  "FROM user_card WHERE id > 90000000"));
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_held_row (table_name, id, digest, seq) SELECT 'user_category', CAST(id AS TEXT), "
                                  "'', 0 FROM user_category"));
    }
    // The ids this device claimed (see claimRows); `carried`: the row had been held with an
    // account before (the same card may come from another database that held it too).
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_claim (table_name TEXT NOT NULL, id TEXT NOT NULL, "
                              "carried INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
    if (ex.select(QStringLiteral("SELECT 1 FROM pragma_table_info('sync_claim') WHERE name = 'carried'")).empty())
        ex.execute(QStringLiteral("ALTER TABLE sync_claim ADD COLUMN carried INTEGER NOT NULL DEFAULT 0"));
    const bool sumsExisted = hasTable(ex, QStringLiteral("sync_sum"));
    // Each device's share of each sum (see writeSums); `account`: the share as the account holds
    // it; `sent`: as a request carried it last (the account may hold it).
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_share (kind TEXT NOT NULL, device TEXT NOT NULL, value INTEGER NOT NULL, "
                              "account INTEGER NOT NULL DEFAULT 0, sent INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (kind, device)) WITHOUT ROWID"));
    // What the rows of each sum held when the engine last wrote them: what they hold above it,
    // this device added. `adopt`: the value of a database that synchronised before shares.
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_sum (kind TEXT NOT NULL PRIMARY KEY, shown INTEGER NOT NULL, adopt INTEGER) "
                              "WITHOUT ROWID"));
    if (!sumsExisted && !firstSync) {
        // Synchronised before shares: its figures are the account's and what it added since,
        // told apart by the next answer with every row of the account.
        for (const auto &[kind, value] : localSums(ex))
            ex.execute(QStringLiteral("INSERT OR REPLACE INTO sync_sum (kind, shown, adopt) VALUES (?, ?, ?)"), {kind, value, value});
        setState(ex, QStringLiteral("adopt"), QStringLiteral("1"));
    }
    if (!stateExisted) {
        // Synchronised before these tables: what it holds came from the account or went to it,
        // also the rows that wait for an exchange (edits of rows the account has).
        if (!firstSync) {
            adoptEveryKey(ex, !keysExisted);
        } else {
            // Maybe signed out before these tables: own cards and categories that no change waits
            // for came from an account or went to one (only an exchange clears the change log),
            // maybe this one. The first answer tells its copies from other rows.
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

LocalChanges beforeApply(StatementExecutor &ex, const Json &answer, const std::vector<std::pair<QString, Selection>> &withheld, qint64 logLimit,
                         int *moved, Echoes *echoes)
{
    disownOverwritten(ex, answer, echoes);
    if (echoes) {
        // A change held back under an id this device still holds: the account's copy in this
        // answer is the older one (sent, the change would have replaced it), unless another
        // database carried the same card there and went further: a state with more answers, or
        // an edit of a version this device held and left unchanged since.
        for (const auto &[table, selection] : withheld) {
            if (selection.unconfirmed.empty())
                continue;
            const QSet<QString> known = knownKeys(ex, table);
            std::map<QString, const Json *> brought;
            for (const auto &[key, row] : answerRows(answer, table))
                brought[key] = row;
            for (const QString &key : selection.unconfirmed) {
                if (!known.contains(key))
                    continue;
                if (const auto it = brought.find(key); it != brought.end()) {
                    if (table == kCardStat && !stateAhead(ex, answer, key))
                        continue;
                    if (table == kUserCard || table == kUserCategory) {
                        const auto local = differingLocalRow(ex, table, key, *it->second);
                        if (local && accountCopyIsLater(ex, echoes->account, table, key, *local, *it->second, answer))
                            continue;
                    }
                }
                echoes->older.insert({table, key});
            }
        }
    }
    if (echoes) {
        // Changes held back for a check (see select): sent when the account's copy is a version
        // this device held before its own; else the account's later copy stands.
        for (const auto &[table, selection] : withheld) {
            if (selection.recheck.empty())
                continue;
            const QSet<QString> recheck(selection.recheck.begin(), selection.recheck.end());
            for (const auto &[key, row] : answerRows(answer, table)) {
                if (!recheck.contains(key))
                    continue;
                const auto local = differingLocalRow(ex, table, key, *row);
                if (!local)
                    continue;
                if (accountCopyIsLater(ex, echoes->account, table, key, *local, *row, answer))
                    ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = ? AND id = ? AND rowid <= ?"), {table, key, logLimit});
                else
                    echoes->older.insert({table, key});
            }
        }
        // Course cards' state rows: of two states of one card, the one answered last stays (a
        // card's state is one row; the account's, answered on another device, stays unless this
        // one was answered later), also over an earlier one written over the account's later.
        for (const auto &[table, selection] : withheld) {
            if (table != kCardStat)
                continue;
            const QSet<QString> held(selection.heldBack.begin(), selection.heldBack.end());
            for (const auto &[key, row] : answerRows(answer, kCardStat)) {
                if (!isOwnKey(kCardStat, key) && laterStateHere(ex, key, *row, held.contains(key)))
                    echoes->older.insert({kCardStat, key});
            }
        }
    }
    settleUnsureStats(ex, answer);
    LocalChanges changes;
    for (const QString &table : {kStat, kVariable}) {
        QSet<QString> held;
        for (const auto &[name, selection] : withheld) {
            if (name == table)
                held = QSet<QString>(selection.heldBack.begin(), selection.heldBack.end());
        }
        QSet<QString> meanwhile;
        for (const SqlRow &r : ex.select(QStringLiteral("SELECT DISTINCT id FROM new_elem WHERE table_name = ? AND rowid > ?"), {table, logLimit}))
            meanwhile.insert(r.at(0).toOptionalText().value_or(QString()));
        QStringList candidates(held.begin(), held.end());
        candidates += QStringList(meanwhile.begin(), meanwhile.end());
        for (const auto &[key, row] : answerRows(answer, table))
            candidates.append(key);
        candidates.removeDuplicates();
        std::map<QString, std::optional<QString>> known;
        for (const SqlRow &r : ex.select(QStringLiteral("SELECT id, value FROM sync_known_key WHERE table_name = ?"), {table}))
            known[r.at(0).toOptionalText().value_or(QString())] = r.at(1).toOptionalText();
        for (const QString &key : candidates) {
            const SqlRows local = table == kStat ? ex.select(QStringLiteral("SELECT name, value FROM stat WHERE id = ?"), {key})
                                                 : ex.select(QStringLiteral("SELECT name, value FROM variable WHERE name = ?"), {key});
            if (local.empty())
                continue;
            const QString name = local.front().at(0).toOptionalText().value_or(QString());
            if (mergeOf(table, name) == Merge::none)
                continue;
            const auto k = known.find(key);
            const bool isKnown = k != known.end();
            if (table == kStat && !isKnown)
                continue; // the account has not seen it: moved or added to the account's row of its day
            std::optional<double> base;
            if (isKnown && k->second)
                base = syncNumber(SqlValue(*k->second));
            changes.merged.push_back({table, key, name, syncNumber(local.front().at(1)), base, isKnown,
                                      held.contains(key) || meanwhile.contains(key), held.contains(key)});
        }
    }
    const int n = moveCollidingRows(ex, answer, echoes);
    if (moved)
        *moved = n;
    return changes;
}

void afterExchange(StatementExecutor &ex, const Json &answer, const std::vector<Exchanged> &tables, qint64 logLimit,
                   const LocalChanges &changes, const QString &account, const Echoes &echoes, bool everyRow)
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
        QSet<QString> received;
        for (const auto &[key, row] : answerRows(answer, t.table)) {
            // The device's own upload coming back did not replace the row: it still waits.
            if (!echoes.isEcho(t.table, key, *row))
                received.insert(key);
            rememberRow(ex, t.table, key, *row);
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
    // The answer held every row of the account: the unsure rows it did not move are settled, but
    // for own cards and categories held back that it lacks: until they reach it, another device
    // may bring the same card under that id (carried from the same account), which is this one.
    if (everyRow) {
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
    for (const LocalChanges::Merged &c : changes.merged) {
        if (mergeOf(c.table, c.name) == Merge::sum)
            continue; // the sum of the shares (writeSums)
        std::optional<double> brought;
        for (const auto &[key, row] : answerRows(answer, c.table)) {
            if (key == c.key)
                brought = wireValue(*row);
        }
        const Merge merge = mergeOf(c.table, c.name);
        const std::optional<double> theirs = brought ? brought : (c.known ? c.base : std::nullopt);
        std::optional<double> value = c.local;
        if (c.local && theirs) {
            switch (merge) {
            case Merge::larger:
                value = std::max(*theirs, *c.local);
                break;
            case Merge::earlier:
                value = std::min(*theirs, *c.local);
                break;
            case Merge::review:
                // A date the account held never moves back: a lower one brought was written over
                // it by a device whose follow-up exchange had not seen it (the server keeps the last write).
                value = c.pending || (c.base && *c.base == *c.local) ? std::max(*theirs, *c.local) : *theirs;
                break;
            case Merge::sum:
            case Merge::none:
                break;
            }
        }
        if (!value)
            continue;
        const QString column = keyColumn(c.table);
        const SqlValue key = c.table == kStat ? SqlValue(c.key.toLongLong()) : SqlValue(c.key);
        const SqlRows now = ex.select(QStringLiteral("SELECT value FROM ") + c.table + QStringLiteral(" WHERE ") + column + QStringLiteral(" = ?"), {key});
        if (now.empty())
            continue;
        const std::optional<double> current = syncNumber(now.front().at(0));
        if (!current || *current != *value) {
            ex.execute(QStringLiteral("UPDATE ") + c.table + QStringLiteral(" SET value = ? WHERE ") + column + QStringLiteral(" = ?"),
                       {wholeText(*value), key});
            logInfo(kTag, QStringLiteral("syncNow : %1 %2 (%3) réuni avec le compte : %4").arg(c.table, c.key, c.name, wholeText(*value)));
        }
        const bool send = theirs ? *value != *theirs : (merge != Merge::review || c.pending);
        if (send)
            ex.execute(QStringLiteral("INSERT INTO new_elem (table_name, id) SELECT ?, ? WHERE NOT EXISTS (SELECT 1 FROM new_elem WHERE "
                                      "table_name = ? AND id = ?)"),
                       {c.table, c.key, c.table, c.key});
        else
            ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = ? AND id = ?"), {c.table, c.key});
    }
    foldUnseenStats(ex);
    recordHeldRows(ex);
    if (!account.isEmpty())
        setState(ex, QStringLiteral("account"), account);
}

} // namespace tolva::sync_own_rows
