#include "features/sync/sync_row_versions.h"

#include "core/database/database_connection.h"
#include "features/sync/card_state_order.h"
#include "features/sync/sync_numbers.h"
#include "features/sync/sync_wire.h"

#include <QCryptographicHash>

#include <map>
#include <memory>

namespace tolva::sync_row_versions {

using namespace sync_tracked_rows;

namespace {

// A digest of a row's column texts but the id, the link to its state row and empty ones; numbers
// count by value.
QString digestOf(const std::vector<std::pair<QString, QString>> &columns)
{
    QStringList parts;
    for (auto [column, text] : columns) {
        if (ignoredColumn(column, QStringLiteral("id")) || text.isEmpty())
            continue;
        bool number = false;
        const double d = text.toDouble(&number);
        if (number)
            text = QString::number(d, 'g', 17);
        parts << column.toLower() + QLatin1Char('=') + text;
    }
    parts.sort();
    return QString::fromLatin1(QCryptographicHash::hash(parts.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// An own card's or category's content, whatever the id and the link to its state row: compared
// with itself as it was when this device left an account.
QString contentDigest(const SqlRow &row)
{
    std::vector<std::pair<QString, QString>> columns;
    for (int i = 0; i < row.columns().size(); ++i)
        columns.emplace_back(row.columns().at(i), row.at(i).toOptionalText().value_or(QString()));
    return digestOf(columns);
}

// Whether this device's row is as it was when it last left `account`, which then held it so (or
// a later edit of it): the account's copy is the newer one.
bool unchangedSinceLeaving(StatementExecutor &ex, const QString &account, const QString &table, const QString &key, const SqlRow &local)
{
    if (account.isEmpty())
        return false;
    const SqlRows seen = ex.select(QStringLiteral("SELECT digest FROM sync_left_row WHERE account = ? AND table_name = ? AND id = ?"),
                                   {account.trimmed().toLower(), table, key});
    return !seen.empty() && seen.front().at(0).toOptionalText() == contentDigest(local);
}

// Versions recorded before they named categories by name do not compare with later ones.
const QString kVersionMark = QStringLiteral("n:");

// Which copy of one own card or category is the later version, as far as this database can
// order them: by the versions it held while an account held them too (the last one first).
enum class Later { unknown, device, account };

Later laterCopy(StatementExecutor &ex, const QString &table, const QString &key, const SqlRow &local, const Json &remote,
                const SyncAnswer &answer)
{
    if (!hasTable(ex, QStringLiteral("sync_held_row")))
        return Later::unknown;
    QStringList versions;
    bool partial = false; // held before the history began: older versions are not known
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT digest, seq FROM sync_held_row WHERE table_name = ? AND id = ? ORDER BY seq DESC"),
                                     {table, key})) {
        const QString digest = r.at(0).toOptionalText().value_or(QString());
        if (r.at(1).toOptionalInt().value_or(0) == 0 || !digest.startsWith(kVersionMark))
            partial = true;
        else
            versions << digest;
    }
    if (versions.isEmpty())
        return Later::unknown;
    // Changed here since the last agreement: this edit came after anything this device saw.
    if (versions.front() != versionDigest(wireObject(local), localCategoryNames(ex)))
        return Later::device;
    // The account's copy is a version this device held before its own: this one is later.
    if (versions.indexOf(versionDigest(remote, accountCategoryNames(ex, answer)), 1) > 0)
        return Later::device;
    // Unchanged, and the account's copy is one this device never held: made after it left.
    return partial ? Later::unknown : Later::account;
}

} // namespace

void createTables(StatementExecutor &ex)
{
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

}

// A version of an own card or category as the wire carries it, whatever its id and the link to
// its state row: this device's rows and the account's copies compare alike. An own category it
// is filed under counts by its name: categories take other ids from one account to another.
QString versionDigest(const Json &row, const CategoryNames &names)
{
    std::vector<std::pair<QString, QString>> columns;
    if (row.is_object()) {
        for (const auto &[name, value] : row.items()) {
            const QString column = QString::fromStdString(name);
            QString text = jsonText(value).value_or(QString());
            if (column == QLatin1String("category") || column == QLatin1String("father_cat_id")) {
                bool number = false;
                const qint64 ref = text.toLongLong(&number);
                if (number && ref > kOwnCardMarker) {
                    if (const auto named = names(ref - kOwnCardMarker))
                        text = QStringLiteral("name:") + *named;
                }
            }
            columns.emplace_back(column, text);
        }
    }
    return kVersionMark + digestOf(columns);
}

// Read once: a device holds few categories, and an exchange digests every own card.
CategoryNames localCategoryNames(StatementExecutor &ex)
{
    auto names = std::make_shared<std::map<qint64, std::optional<QString>>>();
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT id, name FROM user_category")))
        (*names)[r.at(0).toOptionalInt().value_or(0)] = r.at(1).toOptionalText();
    return [names](qint64 id) -> std::optional<QString> {
        const auto it = names->find(id);
        return it == names->end() ? std::nullopt : it->second;
    };
}

// The account's names: its answer's categories, else the ones this device already shares with it.
CategoryNames accountCategoryNames(StatementExecutor &ex, const SyncAnswer &answer)
{
    return [&ex, &answer](qint64 id) -> std::optional<QString> {
        for (const auto &[key, row] : answerRows(answer, kUserCategory)) {
            if (key.toLongLong() == id) {
                const Json category = row.json();
                return jsonText(syncMember(category, "name") ? *syncMember(category, "name") : Json());
            }
        }
        return localCategoryNames(ex)(id);
    };
}

// Whether the account's copy of an own row this device holds as its own (same card or
// category) is to be taken rather than sent over.
bool accountCopyIsLater(StatementExecutor &ex, const QString &account, const QString &table, const QString &key, const SqlRow &local,
                        const Json &remote, const SyncAnswer &answer)
{
    switch (laterCopy(ex, table, key, local, remote, answer)) {
    case Later::device:
        return false;
    case Later::account:
        return true;
    case Later::unknown:
        break;
    }
    return unchangedSinceLeaving(ex, account, table, key, local);
}

// Whether an own row is still the last version this database held as an account did: a change
// waiting for it is then no edit made here (it waits because the account's copy was older).
bool unchangedSinceHeld(StatementExecutor &ex, const QString &table, const QString &key, const SqlRow &local, const CategoryNames &names)
{
    if ((table != kUserCard && table != kUserCategory) || !hasTable(ex, QStringLiteral("sync_held_row")))
        return false;
    const SqlRows last = ex.select(QStringLiteral("SELECT digest FROM sync_held_row WHERE table_name = ? AND id = ? AND seq > 0 ORDER BY "
                                                  "seq DESC LIMIT 1"),
                                   {table, key});
    if (last.empty())
        return false;
    const QString digest = last.front().at(0).toOptionalText().value_or(QString());
    return digest.startsWith(kVersionMark) && digest == versionDigest(wireObject(local), names);
}

// This database's row of an own card or category, when it differs from the account's copy.
std::optional<SqlRow> differingLocalRow(StatementExecutor &ex, const QString &table, const QString &key, const Json &remote)
{
    SqlRows local = ex.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {key.toLongLong()});
    if (local.empty() || sameContent(local.front(), remote, QStringLiteral("id")))
        return std::nullopt;
    return std::move(local.front());
}

// Records the versions of own cards and categories this database now holds as the account does
// (known to it, no change waiting).
void recordHeldRows(StatementExecutor &ex)
{
    if (!hasTable(ex, QStringLiteral("sync_held_row")))
        return;
    qint64 seq = largest(ex, QStringLiteral("SELECT MAX(seq) FROM sync_held_row"));
    const CategoryNames names = localCategoryNames(ex);
    for (const QString &table : {kUserCard, kUserCategory}) {
        const QSet<QString> known = knownKeys(ex, table);
        if (known.isEmpty())
            continue;
        const QSet<QString> pending = pendingKeys(ex, table, std::numeric_limits<qint64>::max());
        std::map<QString, QString> last;
        for (const SqlRow &r : ex.select(QStringLiteral("SELECT id, digest FROM sync_held_row h WHERE table_name = ? AND seq = (SELECT "
                                                        "MAX(seq) FROM sync_held_row WHERE table_name = h.table_name AND id = h.id)"),
                                         {table}))
            last[r.at(0).toOptionalText().value_or(QString())] = r.at(1).toOptionalText().value_or(QString());
        for (const SqlRow &row : ex.select(QStringLiteral("SELECT * FROM ") + table)) {
            const QString key = syncKeyText(row.value(QStringLiteral("id"))).value_or(QString());
            if (!isOwnKey(table, key) || !known.contains(key) || pending.contains(key))
                continue;
            const QString digest = versionDigest(wireObject(row), names);
            const auto it = last.find(key);
            if (it != last.end() && it->second == digest)
                continue;
            ex.execute(QStringLiteral("INSERT OR REPLACE INTO sync_held_row (table_name, id, digest, seq) VALUES (?, ?, ?, ?)"),
                       {table, key, digest, ++seq});
        }
    }
}

// The versions held move with a row that takes another id.
void moveHeldRows(StatementExecutor &ex, const QString &table, const QString &from, qint64 to)
{
    if (!hasTable(ex, QStringLiteral("sync_held_row")))
        return;
    ex.execute(QStringLiteral("DELETE FROM sync_held_row WHERE table_name = ? AND id = ?"), {table, QString::number(to)});
    ex.execute(QStringLiteral("UPDATE sync_held_row SET id = ? WHERE table_name = ? AND id = ?"), {QString::number(to), table, from});
}

// Records an own row as the account holds it: back on that account, the row unchanged since is
// not the newer copy.
void rememberLeftRow(StatementExecutor &ex, const QString &account, const QString &table, const QString &key)
{
    const SqlRows row = ex.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {key.toLongLong()});
    if (!row.empty())
        ex.execute(QStringLiteral("INSERT OR REPLACE INTO sync_left_row (account, table_name, id, digest) VALUES (?, ?, ?, ?)"),
                   {account.trimmed().toLower(), table, key, contentDigest(row.front())});
}

// Whether the account's row is the same card or category as the device's row of that id, in an
// older state: a card with a word or a translation in common, a category of the same name.
bool sameThing(const QString &table, const SqlRow &local, const Json &remote)
{
    static const QSet<QString> notTexts = {QStringLiteral("id"),     QStringLiteral("card_stat_id"), QStringLiteral("category"),
                                           QStringLiteral("level"),  QStringLiteral("sound"),        QStringLiteral("typecard"),
                                           QStringLiteral("usage"),  QStringLiteral("genre"),        QStringLiteral("image"),
                                           QStringLiteral("licence"), QStringLiteral("linked_card"), QStringLiteral("tags"),
                                           QStringLiteral("father_cat_id"), QStringLiteral("priority")};
    for (const auto &[name, value] : remote.items()) {
        const QString column = QString::fromStdString(name);
        if (notTexts.contains(column.toLower()) || column.startsWith(QLatin1String("txt_")) || emptyValue(value))
            continue;
        if (table == kUserCategory && column != QLatin1String("name"))
            continue;
        const int index = int(local.columns().indexOf(column));
        if (index >= 0 && !emptyValue(local.at(index)) && sameValue(local.at(index), value))
            return true;
    }
    return false;
}

// Whether the account's copy of an own row is a version of it this database held: the same
// card or category, which another database carried into the account too.
bool heldVersion(StatementExecutor &ex, const QString &table, const QString &key, const Json &remote, const SyncAnswer &answer,
                 const std::optional<CategoryNames> &names)
{
    if (!hasTable(ex, QStringLiteral("sync_held_row")))
        return false;
    const QString digest = versionDigest(remote, names ? *names : accountCategoryNames(ex, answer));
    return !ex.select(QStringLiteral("SELECT 1 FROM sync_held_row WHERE table_name = ? AND id = ? AND digest = ? AND seq > 0 LIMIT 1"),
                      {table, key, digest})
                .empty();
}

// Whether this device's state row of an own card is ahead of the account's row of that card
// (both copies of one card): more answers, or as many and changed here since the last exchange.
// A card is answered by one database, so the copy with more answers holds all of them.
bool stateAhead(StatementExecutor &ex, const SyncAnswer &answer, const QString &key)
{
    const SqlRows local = ex.select(QStringLiteral("SELECT * FROM card_stat WHERE card_id = ?"), {key.toLongLong()});
    if (local.empty())
        return false;
    if (const auto found = answerRows(answer, kCardStat).find(key)) {
        const Json row = found->json();
        if (sameContent(local.front(), row, QStringLiteral("card_id")))
            return false;
        const auto mine = syncNumber(local.front().value(QStringLiteral("reponseNb")));
        const auto theirs = syncNumber(syncMember(row, "reponseNb"));
        if (mine && theirs && *mine != *theirs)
            return *mine > *theirs;
        return !ex.select(QStringLiteral("SELECT 1 FROM new_elem WHERE table_name = 'card_stat' AND id = ? LIMIT 1"), {key}).empty();
    }
    return false;
}

// Whether this database's state row of a course card stays over the account's (see
// card_state_order.h): one held back (changed here), or one the account's copy is older than.
bool laterStateHere(StatementExecutor &ex, const QString &key, const Json &remote, bool held)
{
    const SqlRows local = ex.select(QStringLiteral("SELECT * FROM card_stat WHERE card_id = ?"), {key.toLongLong()});
    if (local.empty() || sameContent(local.front(), remote, QStringLiteral("card_id")))
        return false;
    return held ? card_state_order::deviceStateStays(local.front(), remote) : card_state_order::answeredLaterHere(local.front(), remote);
}

// Changes held back for a check (see select): sent when the account's copy is a version
// this device held before its own; else the account's later copy stands.
void recheckWaitingCopies(StatementExecutor &ex, const SyncAnswer &answer, const Withheld &withheld, qint64 logLimit, Echoes &echoes)
{
    for (const auto &[table, selection] : withheld) {
        if (selection.recheck.empty())
            continue;
        const QSet<QString> recheck(selection.recheck.begin(), selection.recheck.end());
        for (const auto &[key, row] : answerRows(answer, table)) {
            if (!recheck.contains(key))
                continue;
            const Json remote = row.json();
            const auto local = differingLocalRow(ex, table, key, remote);
            if (!local)
                continue;
            if (accountCopyIsLater(ex, echoes.account, table, key, *local, remote, answer))
                ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = ? AND id = ? AND rowid <= ?"), {table, key, logLimit});
            else
                echoes.older.insert({table, key});
        }
    }
}

// Course cards' state rows: of two states of one card, the one answered last stays (a
// card's state is one row; the account's, answered on another device, stays unless this
// one was answered later), also over an earlier one written over the account's later.
void keepLaterCourseStates(StatementExecutor &ex, const SyncAnswer &answer, const Withheld &withheld, Echoes &echoes)
{
    for (const auto &[table, selection] : withheld) {
        if (table != kCardStat)
            continue;
        const QSet<QString> held(selection.heldBack.begin(), selection.heldBack.end());
        for (const auto &[key, row] : answerRows(answer, kCardStat)) {
            if (!isOwnKey(kCardStat, key) && laterStateHere(ex, key, row.json(), held.contains(key)))
                echoes.older.insert({kCardStat, key});
        }
    }
}

} // namespace tolva::sync_row_versions
