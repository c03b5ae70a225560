#include "features/sync/sync_row_moves.h"

#include "core/database/database_connection.h"
#include "core/log.h"
#include "features/cards/own_ids.h"
#include "features/sync/own_card_move.h"
#include "features/sync/sync_row_versions.h"
#include "features/sync/sync_wire.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace tolva::sync_row_moves {

using namespace sync_tracked_rows;
using namespace sync_row_versions;

namespace {

void moveOwnCard(StatementExecutor &ex, const QString &from, qint64 to)
{
    const qint64 id = from.toLongLong();
    ex.execute(QStringLiteral("UPDATE user_card SET id = ? WHERE id = ?"), {to, id});
    ex.execute(QStringLiteral("UPDATE card SET id = ?, card_stat_id = CASE WHEN card_stat_id IS NULL THEN NULL ELSE ? END, "
                              "linked_card = CASE WHEN linked_card = ? THEN ? ELSE linked_card END WHERE id = ?"),
               {to, to, from, QString::number(to), id});
    ex.execute(QStringLiteral("UPDATE card_stat SET card_id = ? WHERE card_id = ?"), {to, id});
    ex.execute(QStringLiteral("UPDATE OR REPLACE sync_left_row SET id = ? WHERE table_name = 'user_card' AND id = ?"), {QString::number(to), from});
    moveHeldRows(ex, kUserCard, from, to);
    // The id now belongs to the account's card, which the answer writes.
    ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name IN ('user_card', 'card_stat') AND id = ?"), {from});
    followOwnCardMove(ex, id, to);
}

void moveStat(StatementExecutor &ex, const QString &from, qint64 to)
{
    ex.execute(QStringLiteral("UPDATE stat SET id = ? WHERE id = ?"), {to, from.toLongLong()});
    ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = 'stat' AND id = ?"), {from});
}

// A category moves with the cards filed under it and the categories inside it (they name it
// by its id in the category list: the marker plus its own id).
void moveCategory(StatementExecutor &ex, const QString &from, qint64 to)
{
    const qint64 id = from.toLongLong();
    const QString fromRef = QString::number(kOwnCardMarker + id);
    const QString toRef = QString::number(kOwnCardMarker + to);
    ex.execute(QStringLiteral("UPDATE user_category SET id = ? WHERE id = ?"), {to, id});
    ex.execute(QStringLiteral("UPDATE user_category SET father_cat_id = ? WHERE father_cat_id = ?"), {toRef, fromRef});
    ex.execute(QStringLiteral("UPDATE user_card SET category = ? WHERE category = ?"), {toRef, fromRef});
    ex.execute(QStringLiteral("UPDATE card SET category = ? WHERE category = ?"), {toRef, fromRef});
    ex.execute(QStringLiteral("UPDATE OR REPLACE sync_left_row SET id = ? WHERE table_name = 'user_category' AND id = ?"), {QString::number(to), from});
    moveHeldRows(ex, kUserCategory, from, to);
    ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = 'user_category' AND id = ?"), {from});
    followOwnCategoryMove(ex, fromRef, toRef);
}

// Whether no row of this database holds the id (an own card's id also names its display row).
bool freeHere(StatementExecutor &ex, const QString &table, const QString &key)
{
    return ex.select(QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE id = ?"), {key.toLongLong()}).empty() &&
           (table != kUserCard || ex.select(QStringLiteral("SELECT 1 FROM card WHERE id = ?"), {key.toLongLong()}).empty());
}

// This device's row `from` is the account's row `theirs`, the same card or category under another
// id: it takes that id, with everything that names it. The later copy of the two is kept: the
// account's is written by the answer, this one stays and is sent.
void joinAccountRow(StatementExecutor &ex, const QString &table, const QString &from, const SqlRow &local, const QString &theirs,
                    const Json &remote, Echoes &echoes, const SyncAnswer &whole)
{
    const bool taken = accountCopyIsLater(ex, echoes.account, table, from, local, remote, whole);
    const qint64 beforeMove = largest(ex, QStringLiteral("SELECT MAX(rowid) FROM new_elem"));
    if (table == kUserCard)
        moveOwnCard(ex, from, theirs.toLongLong());
    else
        moveCategory(ex, from, theirs.toLongLong());
    ex.execute(QStringLiteral("DELETE FROM sync_unsure_key WHERE table_name = ? AND id = ?"), {table, from});
    if (!taken)
        echoes.older.insert({table, theirs});
    else
        // The account's copy is taken: the move itself is no change of the row here.
        ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = ? AND id = ? AND rowid > ?"), {table, theirs, beforeMove});
    if (table == kUserCard && stateAhead(ex, whole, theirs))
        echoes.older.insert({kCardStat, theirs});
    else if (table == kUserCard)
        // The account's state row is ahead: the move itself is no change of it here.
        ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = 'card_stat' AND id = ? AND rowid > ?"), {theirs, beforeMove});
    logInfo(kTag, QStringLiteral("syncNow : %1 %2 de cet appareil est la ligne %3 du compte").arg(table, from, theirs));
}

// An unsure row that the answer does not hold under its id may be the account's row of another id:
// the same card or category, moved there on this or another device while it was with another
// account. When exactly one such row of the account matches it and that id is free here, the
// device's row takes that id and stays the newer copy (sent), instead of going up a second time.
int joinUnsureRows(StatementExecutor &ex, const QString &table, const AnswerRows &answer, Echoes &echoes, const SyncAnswer &whole)
{
    QSet<QString> inAnswer;
    for (const auto &[key, row] : answer)
        inAnswer.insert(key);
    const QSet<QString> known = knownKeys(ex, table);
    std::vector<std::pair<QString, SqlRow>> lone;
    for (const QString &key : unsureKeys(ex, table)) {
        if (inAnswer.contains(key) || !isOwnKey(table, key))
            continue;
        const SqlRows local = ex.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {key.toLongLong()});
        if (!local.empty())
            lone.emplace_back(key, local.front());
    }
    if (lone.empty())
        return 0;
    // Candidates: the account's rows whose id is free here and that this device does not know.
    std::vector<std::pair<QString, SyncAnswerRow>> free;
    for (const auto &[key, row] : answer) {
        if (!isOwnKey(table, key) || known.contains(key) || echoes.older.count({table, key}))
            continue;
        if (freeHere(ex, table, key))
            free.emplace_back(key, row);
    }
    std::map<QString, std::vector<QString>> matches; // account's key -> device's keys
    std::map<QString, std::vector<QString>> matchedBy;
    for (const auto &[mine, local] : lone) {
        for (const auto &[theirs, row] : free) {
            if (sameThing(table, local, row.json())) {
                matches[theirs].push_back(mine);
                matchedBy[mine].push_back(theirs);
            }
        }
    }
    const auto localRow = [&lone](const QString &key) -> const SqlRow & {
        return std::find_if(lone.begin(), lone.end(), [&key](const auto &l) { return l.first == key; })->second;
    };
    const auto accountRow = [&free](const QString &key) {
        return std::find_if(free.begin(), free.end(), [&key](const auto &f) { return f.first == key; })->second.json();
    };
    int joined = 0;
    for (const auto &[theirs, mine] : matches) {
        if (mine.size() != 1 || matchedBy[mine.front()].size() != 1)
            continue;
        joinAccountRow(ex, table, mine.front(), localRow(mine.front()), theirs, accountRow(theirs), echoes, whole);
        ++joined;
    }
    return joined;
}

// A row this device holds whose versions it held with an account (made or received there) and
// that the account does not have under its id yet: another database may have carried the same
// card or category into the account and moved it to another id there. When the answer holds one
// row of an id free here that is a version this database held of it, and of no other row, the
// device's row takes that id (see joinAccountRow) instead of going up a second time. Answers the
// ids joined.
QSet<QString> joinCarriedRows(StatementExecutor &ex, const QString &table, const AnswerRows &answer, const QSet<QString> &known,
                              Echoes &echoes, const SyncAnswer &whole)
{
    QSet<QString> joined;
    if ((table != kUserCard && table != kUserCategory) || !hasTable(ex, QStringLiteral("sync_held_row")))
        return joined;
    QHash<QString, QStringList> byVersion; // the free answer rows' keys, by version
    const CategoryNames names = accountCategoryNames(ex, whole);
    for (const auto &[key, row] : answer) {
        if (!isOwnKey(table, key) || known.contains(key) || echoes.older.count({table, key}))
            continue;
        if (freeHere(ex, table, key))
            byVersion[versionDigest(row.json(), names)].append(key);
    }
    if (byVersion.isEmpty())
        return joined;
    std::map<QString, std::vector<QString>> matches; // account's key -> device's keys
    std::map<QString, std::vector<QString>> matchedBy;
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT DISTINCT id, digest FROM sync_held_row WHERE table_name = ? AND seq > 0"), {table})) {
        const QString mine = r.at(0).toOptionalText().value_or(QString());
        const auto found = byVersion.constFind(r.at(1).toOptionalText().value_or(QString()));
        if (found == byVersion.cend() || known.contains(mine) || !isOwnKey(table, mine))
            continue;
        for (const QString &theirs : *found) {
            if (theirs == mine)
                continue;
            auto &byTheirs = matches[theirs];
            if (std::find(byTheirs.begin(), byTheirs.end(), mine) == byTheirs.end()) {
                byTheirs.push_back(mine);
                matchedBy[mine].push_back(theirs);
            }
        }
    }
    for (const auto &[theirs, mine] : matches) {
        if (mine.size() != 1 || matchedBy[mine.front()].size() != 1)
            continue;
        const QString &from = mine.front();
        const SqlRows local = ex.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {from.toLongLong()});
        if (local.empty())
            continue;
        const Json remote = answer.find(theirs)->json();
        // The row now under that id is still that card (a version held, or an edit with a text in
        // common), not another one made since under a freed id; and the account does not hold it
        // under its own id as well.
        const bool stillIt = heldVersion(ex, table, from, wireObject(local.front()), whole, localCategoryNames(ex)) ||
                             sameThing(table, local.front(), remote);
        const auto own = answer.find(from);
        if (!stillIt || (own && heldVersion(ex, table, from, own->json(), whole)))
            continue;
        joinAccountRow(ex, table, from, local.front(), theirs, remote, echoes, whole);
        joined.insert(theirs);
    }
    return joined;
}

// The cards and categories filed under an own category that moved away from an id the account
// gave another: the account's copies still name the old id, which is another category now. They
// go again naming the new one, unless the answer brings another change of them (that copy
// stands).
void sendFollowersOf(StatementExecutor &ex, const SyncAnswer &answer, const QString &from, qint64 to, Echoes &echoes)
{
    const QString fromRef = QString::number(kOwnCardMarker + from.toLongLong());
    const QString toRef = QString::number(kOwnCardMarker + to);
    for (const auto &[table, column] : {std::pair{kUserCard, "category"}, std::pair{kUserCategory, "father_cat_id"}}) {
        const QSet<QString> known = knownKeys(ex, table);
        std::map<QString, SyncAnswerRow> brought;
        for (const auto &[key, row] : answerRows(answer, table))
            brought.insert_or_assign(key, row);
        for (const SqlRow &row : ex.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + QLatin1String(column) +
                                               QStringLiteral(" = ?"),
                                           {toRef})) {
            const QString key = syncKeyText(row.value(QStringLiteral("id"))).value_or(QString());
            if (!known.contains(key))
                continue; // not seen by the account: sent as it is
            if (const auto it = brought.find(key); it != brought.end()) {
                const Json remote = it->second.json();
                const Json *theirs = syncMember(remote, column);
                Json mine = wireObject(row);
                mine[column] = theirs ? *theirs : Json();
                if (!theirs || jsonText(*theirs) != fromRef || !sameContent(mine, remote, QStringLiteral("id")))
                    continue;
            }
            echoes.older.insert({table, key});
        }
    }
}

} // namespace

int moveCollidingRows(StatementExecutor &ex, const SyncAnswer &answer, Echoes *echoes)
{
    int moved = 0;
    for (const QString &table : {kStat, kUserCard, kUserCategory}) {
        const auto rows = answerRows(answer, table);
        if (rows.empty())
            continue;
        const QSet<QString> known = knownKeys(ex, table);
        const QSet<QString> unsure = table == kStat ? QSet<QString>() : unsureKeys(ex, table);
        std::set<qint64> answerIds;
        for (const auto &[key, row] : rows)
            answerIds.insert(key.toLongLong());
        // Ids this device's rows took from the account's copies of them.
        const QSet<QString> joined = echoes ? joinCarriedRows(ex, table, rows, known, *echoes, answer) : QSet<QString>();
        moved += int(joined.size());
        std::optional<FreeOwnIds> free;
        int movedAway = 0;
        for (const auto &[key, answerRow] : rows) {
            if (!isOwnKey(table, key) || known.contains(key) || joined.contains(key))
                continue;
            const SqlRows local = ex.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {key.toLongLong()});
            if (local.empty())
                continue;
            const Json row = answerRow.json();
            const bool same = sameContent(local.front(), row, QStringLiteral("id"));
            // Or a version of this row that this database held, which another database carried
            // here under the same id, and this row is still that card (an edit of it since).
            const bool carriedHere =
                !same && table != kStat && sameThing(table, local.front(), row) && heldVersion(ex, table, key, row, answer);
            if (same || carriedHere || (unsure.contains(key) && sameThing(table, local.front(), row))) {
                // This device's own row (carried here, or changed before the update or since it
                // left this account): the account's copy is older, unless the row is unchanged
                // since leaving. Its state row when it holds answers the account's lacks, also
                // when the card itself did not change.
                if (echoes) {
                    if (!same && !accountCopyIsLater(ex, echoes->account, table, key, local.front(), row, answer))
                        echoes->older.insert({table, key});
                    if (table == kUserCard && stateAhead(ex, answer, key))
                        echoes->older.insert({kCardStat, key});
                }
                continue;
            }
            // Above every id here, in the answer, and ever handed out by the table.
            if (!free)
                free.emplace(ex, table, answerIds);
            const qint64 to = free->next();
            if (table == kUserCard)
                moveOwnCard(ex, key, to);
            else if (table == kUserCategory) {
                moveCategory(ex, key, to);
                if (echoes)
                    sendFollowersOf(ex, answer, key, to, *echoes);
            } else {
                moveStat(ex, key, to);
            }
            // Still unsure under its new id: the account may hold it under another one.
            if (unsure.contains(key))
                ex.execute(QStringLiteral("UPDATE sync_unsure_key SET id = ? WHERE table_name = ? AND id = ?"), {QString::number(to), table, key});
            ++moved;
            ++movedAway;
            logInfo(kTag, QStringLiteral("syncNow : %1 %2 de cet appareil déplacée en %3 (le compte a une autre ligne sous cet id)")
                              .arg(table, key)
                              .arg(to));
        }
        // The ids those rows left are free here now: a row carried into the account may be the
        // one another database brought under one of them.
        if (echoes && movedAway > 0)
            moved += int(joinCarriedRows(ex, table, rows, known, *echoes, answer).size());
        if (echoes && table != kStat && !unsure.isEmpty())
            moved += joinUnsureRows(ex, table, rows, *echoes, answer);
    }
    return moved;
}

} // namespace tolva::sync_row_moves
