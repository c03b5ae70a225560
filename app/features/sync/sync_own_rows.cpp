#include "features/sync/sync_own_rows.h"

#include "core/database/database_connection.h"
#include "core/log.h"
#include "features/sync/own_card_move.h"
#include "features/sync/sync_wire.h"

#include <QDateTime>

#include <sqlite3.h>

#include <cmath>
#include <map>

namespace tolva::sync_own_rows {

namespace {

using Json = nlohmann::ordered_json;

const QString kTag = QStringLiteral("sync");
const QString kUserCard = QStringLiteral("user_card");
const QString kStat = QStringLiteral("stat");
const QString kCardStat = QStringLiteral("card_stat");
// Own cards are numbered above this marker row.
constexpr qint64 kOwnCardMarker = 90000000;

// The statistics a day keeps one row of: counters add up, gauges keep a value at a moment.
const QStringList kCounterStats = {QStringLiteral("nbCardReviewed"), QStringLiteral("reviewThinkingTime"),
                                   QStringLiteral("dailyAppTime")};
const QStringList kGaugeStats = {QStringLiteral("nbCardKnown"), QStringLiteral("nbCardMature")};

// The key column of a device-numbered table.
QString keyColumn(const QString &table)
{
    return table == kCardStat ? QStringLiteral("card_id") : QStringLiteral("id");
}

bool isOwnKey(const QString &table, const QString &key)
{
    if (table == kStat)
        return true;
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    return ok && id > kOwnCardMarker;
}

QSet<QString> knownKeys(StatementExecutor &ex, const QString &table)
{
    QSet<QString> keys;
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT id FROM sync_known_key WHERE table_name = ?"), {table}))
        keys.insert(r.at(0).toOptionalText().value_or(QString()));
    return keys;
}

// The keys are the account's now; a statistic's value is what the account has after this
// exchange (the base of the next merge).
void remember(StatementExecutor &ex, const QString &table, const std::vector<QString> &keys)
{
    if (keys.empty())
        return;
    const QString sql = table == kStat
                            ? QStringLiteral("INSERT OR REPLACE INTO sync_known_key (table_name, id, value) VALUES (?, ?, (SELECT value FROM "
                                             "stat WHERE id = ?))")
                            : QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id) VALUES (?, ?)");
    ex.executeForEachRow(sql, keys.size(), [&](sqlite3_stmt *st, size_t i) {
        const QByteArray t = table.toUtf8(), k = keys[i].toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        if (table == kStat)
            sqlite3_bind_int64(st, 3, keys[i].toLongLong());
    });
}

bool isSummedStat(const QString &name)
{
    return kCounterStats.contains(name) || kGaugeStats.contains(name);
}

bool emptyValue(const SqlValue &v)
{
    return v.isNull() || (v.isText() && v.text().isEmpty());
}

bool emptyValue(const Json &v)
{
    return v.is_null() || (v.is_string() && v.get_ref<const std::string &>().empty());
}

// A statistic's value read as a number (stored as text).
std::optional<double> statNumber(const SqlValue &v)
{
    if (v.isInteger())
        return double(v.integer());
    if (v.isReal())
        return v.real();
    bool ok = false;
    const double d = v.toOptionalText().value_or(QString()).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

bool zeroStat(const SqlRow &row)
{
    const SqlValue &v = row.value(QStringLiteral("value"));
    if (emptyValue(v))
        return true;
    const auto n = statNumber(v);
    return n && *n == 0;
}

bool sameValue(const SqlValue &local, const Json &remote)
{
    if (emptyValue(local) || emptyValue(remote))
        return emptyValue(local) && emptyValue(remote);
    const std::optional<QString> remoteText = remote.is_boolean() ? QString::number(remote.get<bool>() ? 1 : 0) : syncValueText(remote);
    const std::optional<QString> localText = local.toOptionalText();
    if (!remoteText || !localText)
        return false;
    bool a = false, b = false;
    const double x = localText->toDouble(&a), y = remoteText->toDouble(&b);
    if (a && b)
        return x == y;
    return *localText == *remoteText;
}

// Whether the device's row and the account's row of one key hold the same thing. Columns that
// the request leaves out (null, empty) count as absent on both sides; the link to the state
// row is the device's own.
bool sameContent(const SqlRow &local, const Json &remote, const QString &key)
{
    const auto ignored = [&key](const QString &column) {
        return column.compare(key, Qt::CaseInsensitive) == 0 || column.compare(QLatin1String("card_stat_id"), Qt::CaseInsensitive) == 0;
    };
    QSet<QString> carried;
    for (const auto &[name, value] : remote.items()) {
        const QString column = QString::fromStdString(name);
        carried.insert(column.toLower());
        if (ignored(column))
            continue;
        const int index = int(local.columns().indexOf(column));
        if (index < 0) {
            if (!emptyValue(value))
                return false;
            continue;
        }
        if (!sameValue(local.at(index), value))
            return false;
    }
    for (int i = 0; i < local.columns().size(); ++i) {
        const QString &column = local.columns().at(i);
        if (!ignored(column) && !carried.contains(column.toLower()) && !emptyValue(local.at(i)))
            return false;
    }
    return true;
}

qint64 largest(StatementExecutor &ex, const QString &sql, const SqlArgs &args = {})
{
    const SqlRows rows = ex.select(sql, args);
    return rows.empty() ? 0 : rows.front().at(0).toOptionalInt().value_or(0);
}

// The answer's rows of a table by key, in answer order.
std::vector<std::pair<QString, const Json *>> answerRows(const Json &answer, const QString &table, const char *key)
{
    std::vector<std::pair<QString, const Json *>> out;
    for (const Json *row : syncAnswerRows(syncMember(answer, "data"), table.toUtf8().constData())) {
        if (const Json *k = syncMember(*row, key)) {
            if (auto text = syncKeyText(*k))
                out.emplace_back(*text, row);
        }
    }
    return out;
}

void moveOwnCard(StatementExecutor &ex, const QString &from, qint64 to)
{
    const qint64 id = from.toLongLong();
    ex.execute(QStringLiteral("UPDATE user_card SET id = ? WHERE id = ?"), {to, id});
    ex.execute(QStringLiteral("UPDATE card SET id = ?, card_stat_id = CASE WHEN card_stat_id IS NULL THEN NULL ELSE ? END, "
                              "linked_card = CASE WHEN linked_card = ? THEN ? ELSE linked_card END WHERE id = ?"),
               {to, to, from, QString::number(to), id});
    ex.execute(QStringLiteral("UPDATE card_stat SET card_id = ? WHERE card_id = ?"), {to, id});
    // The id now belongs to the account's card, which the answer writes.
    ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name IN ('user_card', 'card_stat') AND id = ?"), {from});
    followOwnCardMove(ex, id, to);
}

void moveStat(StatementExecutor &ex, const QString &from, qint64 to)
{
    ex.execute(QStringLiteral("UPDATE stat SET id = ? WHERE id = ?"), {to, from.toLongLong()});
    ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = 'stat' AND id = ?"), {from});
}

// The local day a statistic's moment counts for (a day starts strictly after local midnight).
std::pair<qint64, qint64> statDaySpan(double dateMs)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(dateMs)) - 1).date();
    return {QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch(), QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch()};
}

// Adds each statistic the account has not seen to the account's row of the same day and name.
void foldUnseenStats(StatementExecutor &ex)
{
    const QSet<QString> known = knownKeys(ex, kStat);
    const SqlRows rows = ex.select(QStringLiteral("SELECT id, date, name, value FROM stat ORDER BY id"));
    for (const SqlRow &unseen : rows) {
        const std::optional<QString> key = syncKeyText(unseen.at(0));
        const QString name = unseen.at(2).toOptionalText().value_or(QString());
        const auto date = unseen.at(1).toOptionalReal();
        if (!key || known.contains(*key) || !date || !(kCounterStats.contains(name) || kGaugeStats.contains(name)))
            continue;
        const auto [from, to] = statDaySpan(*date);
        std::optional<SqlRow> account;
        for (const SqlRow &candidate :
             ex.select(QStringLiteral("SELECT id, date, value FROM stat WHERE name = ? AND date > ? AND date <= ? ORDER BY id"),
                       {name, from, to})) {
            if (known.contains(syncKeyText(candidate.at(0)).value_or(QString()))) {
                account = candidate;
                break;
            }
        }
        if (!account)
            continue;
        const double mine = statNumber(unseen.at(3)).value_or(0);
        const double theirs = statNumber(account->at(2)).value_or(0);
        const double value = kCounterStats.contains(name) ? mine + theirs : std::max(mine, theirs);
        const double latest = std::max(*date, account->at(1).toOptionalReal().value_or(0));
        if (value != theirs || latest != account->at(1).toOptionalReal().value_or(0))
            ex.execute(QStringLiteral("UPDATE stat SET date = ?, value = ? WHERE id = ?"),
                       {latest, QString::number(qint64(std::llround(value))), account->at(0).toOptionalInt().value_or(0)});
        ex.execute(QStringLiteral("DELETE FROM stat WHERE id = ?"), {key->toLongLong()});
        ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = 'stat' AND id = ?"), {*key});
        logInfo(kTag, QStringLiteral("syncNow : statistique %1 de cet appareil ajoutée à la ligne %2 du compte (%3)")
                          .arg(*key, syncKeyText(account->at(0)).value_or(QString()), name));
    }
}

} // namespace

bool isDeviceNumbered(const QString &table)
{
    return table == kUserCard || table == kStat || table == kCardStat;
}

void prepare(StatementExecutor &ex, bool firstSync)
{
    const bool existed = !ex.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sync_known_key'")).empty();
    // `value`: a statistic's value as the account had it at the last exchange that carried it.
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_known_key (table_name TEXT NOT NULL, id TEXT NOT NULL, value TEXT, "
                              "PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
    if (firstSync) {
        forgetKnownKeys(ex);
        return;
    }
    if (existed)
        return;
    // Synchronised before the account's keys were kept: the rows that wait for no exchange
    // came from it or went to it.
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id) SELECT 'user_card', CAST(id AS TEXT) FROM user_card "
                              "WHERE id > 90000000 AND CAST(id AS TEXT) NOT IN (SELECT id FROM new_elem WHERE table_name = 'user_card')"));
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id) SELECT 'card_stat', CAST(card_id AS TEXT) FROM "
                              "card_stat WHERE card_id > 90000000 AND CAST(card_id AS TEXT) NOT IN (SELECT id FROM new_elem WHERE "
                              "table_name = 'card_stat')"));
    ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id, value) SELECT 'stat', CAST(id AS TEXT), value "
                              "FROM stat WHERE CAST(id AS TEXT) NOT IN (SELECT id FROM new_elem WHERE table_name = 'stat')"));
}

void forgetKnownKeys(StatementExecutor &ex)
{
    ex.execute(QStringLiteral("DELETE FROM sync_known_key"));
}

Selection select(StatementExecutor &ex, const QString &table, SqlRows &rows, bool holdBack)
{
    Selection selection;
    if (!isDeviceNumbered(table) || rows.empty())
        return selection;
    const QSet<QString> known = knownKeys(ex, table);
    SqlRows kept;
    kept.reserve(rows.size());
    for (SqlRow &row : rows) {
        const std::optional<QString> key = syncKeyText(row.value(keyColumn(table)));
        const bool summed = table == kStat && isSummedStat(row.value(QStringLiteral("name")).toOptionalText().value_or(QString()));
        if (key && holdBack && summed && known.contains(*key)) {
            // Changed here since the account's value was read: the account's may have changed
            // on another device too, and both changes count.
            selection.heldBack.push_back(*key);
        } else if (!key || !isOwnKey(table, *key) || known.contains(*key)) {
            kept.push_back(std::move(row));
        } else if (table == kStat && zeroStat(row)) {
            selection.leftOut.push_back(*key);
        } else if (holdBack) {
            selection.heldBack.push_back(*key);
        } else {
            kept.push_back(std::move(row));
        }
    }
    rows = std::move(kept);
    return selection;
}

LocalChanges beforeApply(StatementExecutor &ex, const Json &answer, const Selection &stats)
{
    LocalChanges changes;
    const QSet<QString> held(stats.heldBack.begin(), stats.heldBack.end());
    const QSet<QString> known = knownKeys(ex, kStat);
    for (const auto &[key, row] : answerRows(answer, kStat, "id")) {
        if (!held.contains(key) || !known.contains(key))
            continue;
        const SqlRows local = ex.select(QStringLiteral("SELECT s.name, s.value, k.value AS base FROM stat s LEFT JOIN sync_known_key k "
                                                       "ON k.table_name = 'stat' AND k.id = ? WHERE s.id = ?"),
                                        {key, key.toLongLong()});
        if (local.empty())
            continue;
        changes.stats.push_back({key, local.front().at(0).toOptionalText().value_or(QString()),
                                 statNumber(local.front().at(1)).value_or(0), statNumber(local.front().at(2)).value_or(0)});
    }
    moveCollidingRows(ex, answer);
    return changes;
}

void moveCollidingRows(StatementExecutor &ex, const Json &answer)
{
    for (const QString &table : {kStat, kUserCard}) {
        const auto rows = answerRows(answer, table, "id");
        if (rows.empty())
            continue;
        const QSet<QString> known = knownKeys(ex, table);
        qint64 answerMax = 0;
        for (const auto &[key, row] : rows)
            answerMax = std::max(answerMax, key.toLongLong());
        qint64 next = 0;
        for (const auto &[key, row] : rows) {
            if (!isOwnKey(table, key) || known.contains(key))
                continue;
            const SqlRows local = ex.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {key.toLongLong()});
            if (local.empty() || sameContent(local.front(), *row, QStringLiteral("id")))
                continue;
            if (next == 0) {
                // Above every id here, in the answer, and ever handed out by the table.
                next = std::max({answerMax, largest(ex, QStringLiteral("SELECT MAX(id) FROM ") + table),
                                 largest(ex, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table})});
                if (table == kUserCard)
                    next = std::max(next, largest(ex, QStringLiteral("SELECT MAX(id) FROM card")));
                ++next;
            }
            const qint64 to = next++;
            if (table == kUserCard)
                moveOwnCard(ex, key, to);
            else
                moveStat(ex, key, to);
            logInfo(kTag, QStringLiteral("syncNow : %1 %2 de cet appareil déplacée en %3 (le compte a une autre ligne sous cet id)")
                              .arg(table, key)
                              .arg(to));
        }
    }
}

void afterExchange(StatementExecutor &ex, const Json &answer, const std::vector<Exchanged> &tables, qint64 logLimit,
                   const LocalChanges &changes)
{
    for (const Exchanged &t : tables) {
        const QString column = keyColumn(t.table);
        std::vector<QString> seen = t.sent;
        QSet<QString> received;
        for (const auto &[key, row] : answerRows(answer, t.table, column.toLatin1().constData())) {
            seen.push_back(key);
            received.insert(key);
        }
        remember(ex, t.table, seen);
        // Held back: sent by the next exchange, also when the change log never had them (rows
        // written before it existed).
        for (const QString &held : t.selection.heldBack) {
            if (received.contains(held))
                continue;
            ex.execute(QStringLiteral("INSERT INTO new_elem (table_name, id) SELECT ?, ? WHERE EXISTS (SELECT 1 FROM ") + t.table +
                           QStringLiteral(" WHERE ") + column +
                           QStringLiteral(" = ?) AND NOT EXISTS (SELECT 1 FROM new_elem WHERE table_name = ? AND id = ?)"),
                       {t.table, held, held.toLongLong(), t.table, held});
        }
        for (const QString &left : t.selection.leftOut)
            ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = ? AND id = ? AND rowid <= ?"), {t.table, left, logLimit});
    }
    // A statistic changed here and on another device: the account's value plus this device's
    // change for a counter, the larger for a gauge; sent by the next exchange.
    for (const LocalChanges::Stat &change : changes.stats) {
        const SqlRows now = ex.select(QStringLiteral("SELECT value FROM stat WHERE id = ?"), {change.key.toLongLong()});
        if (now.empty())
            continue;
        const double account = statNumber(now.front().at(0)).value_or(0);
        const double merged = kCounterStats.contains(change.name) ? account + (change.local - change.base) : std::max(account, change.local);
        if (merged == account)
            continue;
        ex.execute(QStringLiteral("UPDATE stat SET value = ? WHERE id = ?"), {QString::number(qint64(std::llround(merged))), change.key.toLongLong()});
        logInfo(kTag, QStringLiteral("syncNow : statistique %1 (%2) changée ici et ailleurs : %3").arg(change.key, change.name).arg(qint64(std::llround(merged))));
    }
    foldUnseenStats(ex);
}

} // namespace tolva::sync_own_rows
