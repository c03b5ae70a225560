/*
 * Shared helpers that the merge steps build on. They classify tables and keys as tracked,
 * device-numbered, own or merged, and by which rule. They read and write the bookkeeping tables
 * sync_known_key, sync_unsure_key, new_elem and sync_state through a StatementExecutor. They also
 * compare a local SQL row, or a wire row, with a wire row: null and empty text count as the same
 * absent value, numbers compare numerically, and the key column and card_stat_id are skipped.
 * Echoes::isEcho combines these: a row is an echo when it is listed as older, or when it matches
 * the remembered sent row.
 */
#include "features/sync/sync_tracked_rows.h"

#include "core/database/database_connection.h"
#include "features/sync/sync_numbers.h"
#include "features/sync/sync_wire.h"

namespace tolva::sync_tracked_rows {

namespace {

// When either side is absent the values never match. When both parse as doubles they compare as
// numbers, so "3" and "3.0" match. Otherwise the text must be identical.
bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (!a || !b)
        return false;
    bool x = false, y = false;
    const double p = a->toDouble(&x), q = b->toDouble(&y);
    if (x && y)
        return p == q;
    return *a == *b;
}

// A merged row as the wire carries it: its name (statistics carry it in a column).
QString mergedName(const QString &table, const QString &key, const Json &row)
{
    // A variable is keyed by its name, so the key already is the name.
    if (table == kVariable)
        return key;
    const Json *name = syncMember(row, "name");
    // A missing or non-string name gives an empty QString, for which mergeOf finds no rule.
    return name && name->is_string() ? QString::fromStdString(name->get<std::string>()) : QString();
}

} // namespace

// Only stat and variable rows have merge rules; any other table or unlisted name gives none. For
// example, ("stat", "nbCardKnown") gives larger and ("variable", "TotalAppTime") gives sum.
Merge mergeOf(const QString &table, const QString &name)
{
    if (table == kStat) {
        if (kCounterStats.contains(name))
            return Merge::sum;
        if (kGaugeStats.contains(name))
            return Merge::larger;
    } else if (table == kVariable) {
        if (kSummedVariables.contains(name))
            return Merge::sum;
        if (name == kFirstRun)
            return Merge::earlier;
        if (name == kLastReview)
            return Merge::review;
    }
    return Merge::none;
}

// The key column of a tracked table.
QString keyColumn(const QString &table)
{
    if (table == kCardStat)
        return QStringLiteral("card_id");
    if (table == kVariable)
        return QStringLiteral("name");
    return QStringLiteral("id");
}

bool isOwnKey(const QString &table, const QString &key)
{
    // Statistics and user categories belong to the device whatever their key. Other tables need a
    // numeric key above kOwnCardMarker: "90000001" is own, while "90000000" and "abc" are not.
    if (table == kStat || table == kUserCategory)
        return true;
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    return ok && id > kOwnCardMarker;
}

// Keys whose rows the engine keeps track of: own rows of the device-numbered tables and the
// merged variables.
bool isTrackedKey(const QString &table, const QString &key)
{
    // A variable is tracked only when it has a merge rule, whatever its key looks like.
    if (table == kVariable)
        return mergeOf(table, key) != Merge::none;
    return isDeviceNumbered(table) && isOwnKey(table, key);
}

QSet<QString> knownKeys(StatementExecutor &ex, const QString &table)
{
    QSet<QString> keys;
    // A null id is stored as an empty string.
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT id FROM sync_known_key WHERE table_name = ?"), {table}))
        keys.insert(r.at(0).toOptionalText().value_or(QString()));
    return keys;
}

// Keys of the table that wait in the change log (up to `logLimit`).
QSet<QString> pendingKeys(StatementExecutor &ex, const QString &table, qint64 logLimit)
{
    QSet<QString> keys;
    // Limiting to rowid up to logLimit leaves out changes logged after that point. A key logged
    // several times appears once.
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT DISTINCT id FROM new_elem WHERE table_name = ? AND rowid <= ?"), {table, logLimit}))
        keys.insert(r.at(0).toOptionalText().value_or(QString()));
    return keys;
}

std::optional<QString> stateValue(StatementExecutor &ex, const QString &name)
{
    const SqlRows rows = ex.select(QStringLiteral("SELECT value FROM sync_state WHERE name = ?"), {name});
    // No row and a null value both give nullopt.
    return rows.empty() ? std::nullopt : rows.front().at(0).toOptionalText();
}

void setState(StatementExecutor &ex, const QString &name, const QString &value)
{
    // OR REPLACE overwrites a row that conflicts on a unique key instead of failing.
    ex.execute(QStringLiteral("INSERT OR REPLACE INTO sync_state (name, value) VALUES (?, ?)"), {name, value});
}

bool emptyValue(const SqlValue &v)
{
    // Only null and empty text count as empty; zero does not.
    return v.isNull() || (v.isText() && v.text().isEmpty());
}

bool emptyValue(const Json &v)
{
    return v.is_null() || (v.is_string() && v.get_ref<const std::string &>().empty());
}

QString wholeText(double v)
{
    // llround rounds halves away from zero: 2.5 gives "3" and -2.5 gives "-3".
    return QString::number(qint64(std::llround(v)));
}

std::optional<QString> jsonText(const Json &v)
{
    // Booleans become "1" or "0", so they match integer columns that hold 1 or 0.
    return v.is_boolean() ? QString::number(v.get<bool>() ? 1 : 0) : syncValueText(v);
}

bool sameValue(const SqlValue &local, const Json &remote)
{
    // If either side is empty, they match only when both are: null and "" match, null and 0 do
    // not.
    if (emptyValue(local) || emptyValue(remote))
        return emptyValue(local) && emptyValue(remote);
    return sameText(local.toOptionalText(), jsonText(remote));
}

bool sameValue(const Json &a, const Json &b)
{
    if (emptyValue(a) || emptyValue(b))
        return emptyValue(a) && emptyValue(b);
    return sameText(jsonText(a), jsonText(b));
}

bool ignoredColumn(const QString &column, const QString &key)
{
    // Both comparisons ignore case, so "ID" is skipped when the key column is "id".
    return column.compare(key, Qt::CaseInsensitive) == 0 || column.compare(QLatin1String("card_stat_id"), Qt::CaseInsensitive) == 0;
}

// Whether the device's row and the account's row of one key hold the same thing. Columns that
// the request leaves out (null, empty) count as absent on both sides; the link to the state
// row is the device's own.
bool sameContent(const SqlRow &local, const Json &remote, const QString &key)
{
    QSet<QString> carried;
    for (const auto &[name, value] : remote.items()) {
        const QString column = QString::fromStdString(name);
        // Lower-cased names let the second pass match local columns regardless of case.
        carried.insert(column.toLower());
        if (ignoredColumn(column, key))
            continue;
        const int index = int(local.columns().indexOf(column));
        // A column the device lacks must be empty on the wire.
        if (index < 0) {
            if (!emptyValue(value))
                return false;
            continue;
        }
        if (!sameValue(local.at(index), value))
            return false;
    }
    // Second pass: every local column that the wire row did not carry must be empty.
    for (int i = 0; i < local.columns().size(); ++i) {
        const QString &column = local.columns().at(i);
        if (!ignoredColumn(column, key) && !carried.contains(column.toLower()) && !emptyValue(local.at(i)))
            return false;
    }
    return true;
}

// The same for two rows as the wire carries them.
bool sameContent(const Json &a, const Json &b, const QString &key)
{
    // Anything other than two objects never matches.
    if (!a.is_object() || !b.is_object())
        return false;
    const auto covered = [&key](const Json &x, const Json &y) {
        for (const auto &[name, value] : x.items()) {
            const QString column = QString::fromStdString(name);
            if (ignoredColumn(column, key))
                continue;
            const auto other = y.find(name);
            if (other == y.end() ? !emptyValue(value) : !sameValue(value, *other))
                return false;
        }
        return true;
    };
    // Checking both directions makes the test symmetric: {"x": null} matches {}, but {"x": 1} does
    // not.
    return covered(a, b) && covered(b, a);
}

qint64 largest(StatementExecutor &ex, const QString &sql, const SqlArgs &args)
{
    const SqlRows rows = ex.select(sql, args);
    // No row, or a first value that is null or not an integer, gives 0. A MAX over an empty table
    // therefore gives 0.
    return rows.empty() ? 0 : rows.front().at(0).toOptionalInt().value_or(0);
}

QSet<QString> unsureKeys(StatementExecutor &ex, const QString &table)
{
    QSet<QString> keys;
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT id FROM sync_unsure_key WHERE table_name = ?"), {table}))
        keys.insert(r.at(0).toOptionalText().value_or(QString()));
    return keys;
}

Json wireObject(const SqlRow &row)
{
    std::vector<std::string> names;
    names.reserve(size_t(row.columns().size()));
    for (const QString &column : row.columns())
        names.push_back(column.toStdString());
    // Passes the row's column names in order, with a callback that does nothing.
    return syncRowObject(row, names, [](size_t) {});
}

AnswerRows answerRows(const SyncAnswer &answer, const QString &table)
{
    // The predicate marks the variable rows that are receipts or claims, which are not treated as
    // rows.
    return AnswerRows(answer.rows(table), [table](const SyncAnswerRow &row) { return isReceiptRow(table, row); });
}

// The value a merged row holds on the wire ("value" of a statistic or a variable).
std::optional<double> wireValue(const Json &row)
{
    return syncNumber(syncMember(row, "value"));
}

// The key is the account's; for a merged row, `value` is the account's value (its base).
void rememberKey(StatementExecutor &ex, const QString &table, const QString &key, const std::optional<QString> &value, bool merged)
{
    // A merged key overwrites its stored base value. A plain key with OR IGNORE leaves any
    // conflicting entry as it is.
    if (merged)
        ex.execute(QStringLiteral("INSERT OR REPLACE INTO sync_known_key (table_name, id, value) VALUES (?, ?, ?)"), {table, key, value});
    else
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id) VALUES (?, ?)"), {table, key});
}

void rememberRow(StatementExecutor &ex, const QString &table, const QString &key, const Json &row)
{
    // Keys the engine does not track are never remembered.
    if (!isTrackedKey(table, key))
        return;
    // The merge rule comes from the row's name; for a variable, that is its key.
    const bool merged = mergeOf(table, mergedName(table, key, row)) != Merge::none;
    const auto value = wireValue(row);
    // The base is stored rounded to whole text, so 12.6 becomes "13". A missing or non-numeric
    // value stores null.
    rememberKey(ex, table, key, value ? std::optional<QString>(wholeText(*value)) : std::nullopt, merged);
}

bool hasTable(StatementExecutor &ex, const QString &name)
{
    return !ex.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {name}).empty();
}

bool isDeviceNumbered(const QString &table)
{
    return table == kUserCard || table == kStat || table == kCardStat || table == kUserCategory;
}

bool isReceiptRow(const QString &table, const SyncAnswerRow &variable)
{
    // Only variables qualify.
    if (table != kVariable)
        return false;
    const Json row = variable.json();
    const Json *name = syncMember(row, "name");
    // Claims start with kReceiptPrefix as well, so claim variables also count here.
    return name && name->is_string() && QString::fromStdString(name->get<std::string>()).startsWith(kReceiptPrefix);
}

bool Echoes::isEcho(const QString &table, const QString &key, const SyncAnswerRow &row) const
{
    // An older copy is an echo without any content check.
    if (older.count({table, key}))
        return true;
    const auto it = rows.find({table, key});
    // Otherwise the answer's row is an echo only if the remembered sent row for this key holds the
    // same content, ignoring the key column.
    return it != rows.end() && sameContent(it->second, row.json(), keyColumn(table));
}

} // namespace tolva::sync_tracked_rows
