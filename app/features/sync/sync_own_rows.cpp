#include "features/sync/sync_own_rows.h"

#include "core/database/database_connection.h"
#include "core/log.h"
#include "features/sync/own_card_move.h"
#include "features/sync/sync_wire.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cmath>
#include <map>

namespace tolva::sync_own_rows {

namespace {

using Json = nlohmann::ordered_json;

const QString kTag = QStringLiteral("sync");
const QString kUserCard = QStringLiteral("user_card");
const QString kUserCategory = QStringLiteral("user_category");
const QString kStat = QStringLiteral("stat");
const QString kCardStat = QStringLiteral("card_stat");
const QString kVariable = QStringLiteral("variable");
// Own cards are numbered above this marker row; a category is listed under this plus its id.
constexpr qint64 kOwnCardMarker = 90000000;
// The receipt variable: this prefix and a name the device draws once.
const QString kReceiptPrefix = QStringLiteral("syncReceipt.");
// A claim of an id: this prefix, the table and the key; its value is the device's receipt name.
const QString kClaimPrefix = QStringLiteral("syncReceipt.claim.");

// The statistics a day keeps one row of: counters add up, gauges keep a value at a moment.
const QStringList kCounterStats = {QStringLiteral("nbCardReviewed"), QStringLiteral("reviewThinkingTime"),
                                   QStringLiteral("dailyAppTime")};
const QStringList kGaugeStats = {QStringLiteral("nbCardKnown"), QStringLiteral("nbCardMature")};
// Totals of the application: each device adds to them.
const QStringList kSummedVariables = {QStringLiteral("TotalAppTime"), QStringLiteral("TotalAppUsages")};
const QString kFirstRun = QStringLiteral("FirstRunTime");
const QString kLastReview = QStringLiteral("lastReviewDate");

// How a row of this device and the account's row of the same key become one.
enum class Merge {
    none,
    sum,     // the account's value plus what this device added since its base
    larger,  // gauges
    earlier, // the first run
    review,  // the last review: moves only with a review made here
};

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
    if (table == kVariable)
        return mergeOf(table, key) != Merge::none;
    return isDeviceNumbered(table) && isOwnKey(table, key);
}

QSet<QString> knownKeys(StatementExecutor &ex, const QString &table)
{
    QSet<QString> keys;
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT id FROM sync_known_key WHERE table_name = ?"), {table}))
        keys.insert(r.at(0).toOptionalText().value_or(QString()));
    return keys;
}

// Keys of the table that wait in the change log (up to `logLimit`).
QSet<QString> pendingKeys(StatementExecutor &ex, const QString &table, qint64 logLimit)
{
    QSet<QString> keys;
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT DISTINCT id FROM new_elem WHERE table_name = ? AND rowid <= ?"), {table, logLimit}))
        keys.insert(r.at(0).toOptionalText().value_or(QString()));
    return keys;
}

std::optional<QString> stateValue(StatementExecutor &ex, const QString &name)
{
    const SqlRows rows = ex.select(QStringLiteral("SELECT value FROM sync_state WHERE name = ?"), {name});
    return rows.empty() ? std::nullopt : rows.front().at(0).toOptionalText();
}

void setState(StatementExecutor &ex, const QString &name, const QString &value)
{
    ex.execute(QStringLiteral("INSERT OR REPLACE INTO sync_state (name, value) VALUES (?, ?)"), {name, value});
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

std::optional<double> jsonNumber(const Json *v)
{
    if (!v || v->is_null())
        return std::nullopt;
    if (v->is_number())
        return v->get<double>();
    if (v->is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v->get<std::string>()).trimmed().toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    return std::nullopt;
}

QString wholeText(double v)
{
    return QString::number(qint64(std::llround(v)));
}

bool zeroStat(const SqlRow &row)
{
    const SqlValue &v = row.value(QStringLiteral("value"));
    if (emptyValue(v))
        return true;
    const auto n = statNumber(v);
    return n && *n == 0;
}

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

std::optional<QString> jsonText(const Json &v)
{
    return v.is_boolean() ? QString::number(v.get<bool>() ? 1 : 0) : syncValueText(v);
}

bool sameValue(const SqlValue &local, const Json &remote)
{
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
        carried.insert(column.toLower());
        if (ignoredColumn(column, key))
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
        if (!ignoredColumn(column, key) && !carried.contains(column.toLower()) && !emptyValue(local.at(i)))
            return false;
    }
    return true;
}

// The same for two rows as the wire carries them.
bool sameContent(const Json &a, const Json &b, const QString &key)
{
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
    return covered(a, b) && covered(b, a);
}

qint64 largest(StatementExecutor &ex, const QString &sql, const SqlArgs &args = {})
{
    const SqlRows rows = ex.select(sql, args);
    return rows.empty() ? 0 : rows.front().at(0).toOptionalInt().value_or(0);
}

QSet<QString> unsureKeys(StatementExecutor &ex, const QString &table)
{
    QSet<QString> keys;
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT id FROM sync_unsure_key WHERE table_name = ?"), {table}))
        keys.insert(r.at(0).toOptionalText().value_or(QString()));
    return keys;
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

// The answer's rows of a table by key, in answer order; the receipts of devices are not rows.
std::vector<std::pair<QString, const Json *>> answerRows(const Json &answer, const QString &table)
{
    std::vector<std::pair<QString, const Json *>> out;
    const QByteArray key = keyColumn(table).toLatin1();
    for (const Json *row : syncAnswerRows(syncMember(answer, "data"), table.toUtf8().constData())) {
        if (isReceiptRow(table, *row))
            continue;
        if (const Json *k = syncMember(*row, key.constData())) {
            if (auto text = syncKeyText(*k))
                out.emplace_back(*text, row);
        }
    }
    return out;
}

// The value a merged row holds on the wire ("value" of a statistic or a variable).
std::optional<double> wireValue(const Json &row)
{
    return jsonNumber(syncMember(row, "value"));
}

// The key is the account's; for a merged row, `value` is the account's value (its base).
void rememberKey(StatementExecutor &ex, const QString &table, const QString &key, const std::optional<QString> &value, bool merged)
{
    if (merged)
        ex.execute(QStringLiteral("INSERT OR REPLACE INTO sync_known_key (table_name, id, value) VALUES (?, ?, ?)"), {table, key, value});
    else
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_known_key (table_name, id) VALUES (?, ?)"), {table, key});
}

// A merged row as the wire carries it: its name (statistics carry it in a column).
QString mergedName(const QString &table, const QString &key, const Json &row)
{
    if (table == kVariable)
        return key;
    const Json *name = syncMember(row, "name");
    return name && name->is_string() ? QString::fromStdString(name->get<std::string>()) : QString();
}

void rememberRow(StatementExecutor &ex, const QString &table, const QString &key, const Json &row)
{
    if (!isTrackedKey(table, key))
        return;
    const bool merged = mergeOf(table, mergedName(table, key, row)) != Merge::none;
    const auto value = wireValue(row);
    rememberKey(ex, table, key, value ? std::optional<QString>(wholeText(*value)) : std::nullopt, merged);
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
    ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = 'user_category' AND id = ?"), {from});
    followOwnCategoryMove(ex, fromRef, toRef);
}

// The local day a statistic's moment counts for (a day starts strictly after local midnight).
std::pair<qint64, qint64> statDaySpan(double dateMs)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(dateMs)) - 1).date();
    return {QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch(), QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch()};
}

// A statistic that waited for an exchange at the update, whose id the account has for the same
// name and day, is the account's row changed here: merged with it as a row whose base is unknown.
void settleUnsureStats(StatementExecutor &ex, const Json &answer)
{
    const QSet<QString> unsure = unsureKeys(ex, kStat);
    if (unsure.isEmpty())
        return;
    for (const auto &[key, row] : answerRows(answer, kStat)) {
        if (!unsure.contains(key))
            continue;
        const SqlRows local = ex.select(QStringLiteral("SELECT date, name FROM stat WHERE id = ?"), {key.toLongLong()});
        const Json *name = syncMember(*row, "name");
        const auto date = jsonNumber(syncMember(*row, "date"));
        const auto localDate = local.empty() ? std::nullopt : local.front().at(0).toOptionalReal();
        if (!local.empty() && name && name->is_string() && date && localDate &&
            local.front().at(1).toOptionalText() == QString::fromStdString(name->get<std::string>()) &&
            statDaySpan(*date) == statDaySpan(*localDate))
            rememberKey(ex, kStat, key, std::nullopt, true);
        ex.execute(QStringLiteral("DELETE FROM sync_unsure_key WHERE table_name = 'stat' AND id = ?"), {key});
    }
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
        if (!key || known.contains(*key) || !date || mergeOf(kStat, name) == Merge::none)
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
        // The account's row keeps its moment: it stays within its day.
        if (value != theirs)
            ex.execute(QStringLiteral("UPDATE stat SET value = ? WHERE id = ?"), {wholeText(value), account->at(0).toOptionalInt().value_or(0)});
        ex.execute(QStringLiteral("DELETE FROM stat WHERE id = ?"), {key->toLongLong()});
        ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = 'stat' AND id = ?"), {*key});
        logInfo(kTag, QStringLiteral("syncNow : statistique %1 de cet appareil ajoutée à la ligne %2 du compte (%3)")
                          .arg(*key, syncKeyText(account->at(0)).value_or(QString()), name));
    }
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

// The name of this device's receipt variable, drawn once.
QString receiptName(StatementExecutor &ex)
{
    std::optional<QString> name = stateValue(ex, QStringLiteral("receipt"));
    if (!name) {
        name = kReceiptPrefix + QString::number(QRandomGenerator::system()->generate64(), 16);
        setState(ex, QStringLiteral("receipt"), *name);
    }
    return *name;
}

// Rows whose id this device claimed and another device's claim overwrote: the account's row
// under that id is the other device's. This device's row becomes one the account has not seen,
// moved away from that id by the answer that brings the other row.
void disownOverwritten(StatementExecutor &ex, const Json &answer)
{
    const QString device = receiptName(ex);
    for (const Json *row : syncAnswerRows(syncMember(answer, "data"), "variable")) {
        const Json *name = syncMember(*row, "name");
        const Json *value = syncMember(*row, "value");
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
        if (ex.select(QStringLiteral("SELECT 1 FROM sync_claim WHERE table_name = ? AND id = ?"), {table, key}).empty())
            continue;
        ex.execute(QStringLiteral("DELETE FROM sync_claim WHERE table_name = ? AND id = ?"), {table, key});
        ex.execute(QStringLiteral("DELETE FROM sync_known_key WHERE table_name = ? AND id = ?"), {table, key});
        if (table == kUserCard)
            ex.execute(QStringLiteral("DELETE FROM sync_known_key WHERE table_name = ? AND id = ?"), {kCardStat, key});
        logInfo(kTag, QStringLiteral("syncNow : %1 %2 de cet appareil remplacée par la ligne d'un autre appareil : elle sera déplacée").arg(table, key));
    }
}

bool hasTable(StatementExecutor &ex, const QString &name)
{
    return !ex.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {name}).empty();
}

} // namespace

bool isDeviceNumbered(const QString &table)
{
    return table == kUserCard || table == kStat || table == kCardStat || table == kUserCategory;
}

bool isReceiptRow(const QString &table, const Json &row)
{
    if (table != kVariable)
        return false;
    const Json *name = syncMember(row, "name");
    return name && name->is_string() && QString::fromStdString(name->get<std::string>()).startsWith(kReceiptPrefix);
}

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
    // The ids this device claimed (see claimRows).
    ex.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_claim (table_name TEXT NOT NULL, id TEXT NOT NULL, "
                              "PRIMARY KEY (table_name, id)) WITHOUT ROWID"));
    if (!stateExisted) {
        // Synchronised before these tables: what it holds came from the account or went to it,
        // also the rows that wait for an exchange (edits of rows the account has).
        if (!firstSync)
            adoptEveryKey(ex, !keysExisted);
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

void forgetKnownKeys(StatementExecutor &ex)
{
    // A date of last review that the account had is a review's (a database's starting date
    // never reaches an account): the next account gets it too.
    ex.execute(QStringLiteral("INSERT INTO new_elem (table_name, id) SELECT 'variable', k.id FROM sync_known_key k JOIN variable v ON "
                              "v.name = k.id WHERE k.table_name = 'variable' AND k.id = ? AND k.value IS NOT NULL AND CAST(v.value AS "
                              "REAL) = CAST(k.value AS REAL) AND NOT EXISTS (SELECT 1 FROM new_elem WHERE table_name = 'variable' AND "
                              "id = k.id)"),
               {kLastReview});
    ex.execute(QStringLiteral("DELETE FROM sync_known_key"));
    ex.execute(QStringLiteral("DELETE FROM sync_unsure_key"));
    ex.execute(QStringLiteral("DELETE FROM sync_claim"));
    ex.execute(QStringLiteral("DELETE FROM sync_upload"));
    ex.execute(QStringLiteral("DELETE FROM sync_state WHERE name IN ('pending', 'account')"));
}

Selection select(StatementExecutor &ex, const QString &table, SqlRows &rows, bool holdBack, bool onlyNew, qint64 logLimit)
{
    Selection selection;
    const bool tracked = isDeviceNumbered(table) || table == kVariable;
    if (rows.empty() || (!tracked && !onlyNew))
        return selection;
    const QSet<QString> known = tracked ? knownKeys(ex, table) : QSet<QString>();
    const QSet<QString> pending = pendingKeys(ex, table, logLimit);
    const QString column = table == QLatin1String("user_variable") ? QStringLiteral("name") : keyColumn(table);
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
        // Signed in again to the account the keys belong to: it has every row that did not
        // change since.
        if (onlyNew && !pending.contains(*key))
            continue;
        kept.push_back(std::move(row));
    }
    rows = std::move(kept);
    return selection;
}

std::optional<Receipt> nextReceipt(StatementExecutor &ex)
{
    if (stateValue(ex, QStringLiteral("pending")))
        return std::nullopt;
    return Receipt{stateValue(ex, QStringLiteral("seq")).value_or(QString()).toLongLong() + 1, receiptName(ex)};
}

std::vector<Json> claimRows(StatementExecutor &ex, const std::vector<Claim> &claims)
{
    std::vector<Json> rows;
    if (claims.empty())
        return rows;
    const std::string device = receiptName(ex).toStdString();
    for (const Claim &c : claims) {
        ex.execute(QStringLiteral("INSERT OR IGNORE INTO sync_claim (table_name, id) VALUES (?, ?)"), {c.table, c.key});
        rows.push_back({{"name", (kClaimPrefix + c.table + QLatin1Char('.') + c.key).toStdString()}, {"value", device}});
    }
    return rows;
}

bool isRemembered(const QString &table, const Json &row)
{
    const Json *key = syncMember(row, keyColumn(table).toLatin1().constData());
    const std::optional<QString> text = key ? syncKeyText(*key) : std::nullopt;
    return text && isTrackedKey(table, *text);
}

void recordUpload(StatementExecutor &ex, const Receipt &receipt, const std::vector<SentRow> &rows)
{
    ex.atomically([&] {
        ex.execute(QStringLiteral("DELETE FROM sync_upload"));
        for (const SentRow &row : rows)
            ex.execute(QStringLiteral("INSERT OR REPLACE INTO sync_upload (table_name, id, row) VALUES (?, ?, ?)"),
                       {row.table, row.key, QString::fromStdString(row.row.dump())});
        setState(ex, QStringLiteral("seq"), QString::number(receipt.seq));
        setState(ex, QStringLiteral("pending"), QString::number(receipt.seq));
    });
}

bool Echoes::isEcho(const QString &table, const QString &key, const Json &row) const
{
    if (older.count({table, key}))
        return true;
    const auto it = rows.find({table, key});
    return it != rows.end() && sameContent(it->second, row, keyColumn(table));
}

bool hasUnsureRows(StatementExecutor &ex)
{
    return !ex.select(QStringLiteral("SELECT 1 FROM sync_unsure_key LIMIT 1")).empty();
}

Echoes settleUpload(StatementExecutor &ex, const Json &answer, qint64 carried)
{
    Echoes echoes;
    const std::optional<QString> pending = stateValue(ex, QStringLiteral("pending"));
    if (!pending)
        return echoes;
    const qint64 seq = pending->toLongLong();
    bool reached = carried != 0 && carried == seq;
    if (!reached) {
        // The account's receipt comes back when it changed since the last exchange: only an
        // upload that reached it changes it.
        const QString name = stateValue(ex, QStringLiteral("receipt")).value_or(QString());
        for (const Json *row : syncAnswerRows(syncMember(answer, "data"), "variable")) {
            const Json *n = syncMember(*row, "name");
            if (n && n->is_string() && QString::fromStdString(n->get<std::string>()) == name) {
                const auto value = jsonNumber(syncMember(*row, "value"));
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
            const Json row = Json::parse(r.at(2).toOptionalText().value_or(QString()).toStdString(), nullptr, false);
            if (!row.is_object())
                continue;
            rememberRow(ex, table, key, row);
            echoes.rows[{table, key}] = row;
        }
    }
    ex.execute(QStringLiteral("DELETE FROM sync_upload"));
    ex.execute(QStringLiteral("DELETE FROM sync_state WHERE name = 'pending'"));
    return echoes;
}

LocalChanges beforeApply(StatementExecutor &ex, const Json &answer, const std::vector<std::pair<QString, Selection>> &withheld, qint64 logLimit,
                         int *moved, Echoes *echoes)
{
    disownOverwritten(ex, answer);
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
                base = statNumber(SqlValue(*k->second));
            changes.merged.push_back({table, key, name, statNumber(local.front().at(1)), base, isKnown,
                                      held.contains(key) || meanwhile.contains(key), held.contains(key)});
        }
    }
    const int n = moveCollidingRows(ex, answer, echoes);
    if (moved)
        *moved = n;
    return changes;
}

int moveCollidingRows(StatementExecutor &ex, const Json &answer, Echoes *echoes)
{
    int moved = 0;
    for (const QString &table : {kStat, kUserCard, kUserCategory}) {
        const auto rows = answerRows(answer, table);
        if (rows.empty())
            continue;
        const QSet<QString> known = knownKeys(ex, table);
        const QSet<QString> unsure = table == kStat ? QSet<QString>() : unsureKeys(ex, table);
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
            if (unsure.contains(key) && sameThing(table, local.front(), *row)) {
                // This device's own row, changed before the update: the account's copy is older.
                if (echoes) {
                    echoes->older.insert({table, key});
                    if (table == kUserCard)
                        echoes->older.insert({kCardStat, key});
                }
                continue;
            }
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
            else if (table == kUserCategory)
                moveCategory(ex, key, to);
            else
                moveStat(ex, key, to);
            ++moved;
            logInfo(kTag, QStringLiteral("syncNow : %1 %2 de cet appareil déplacée en %3 (le compte a une autre ligne sous cet id)")
                              .arg(table, key)
                              .arg(to));
        }
    }
    return moved;
}

void afterExchange(StatementExecutor &ex, const Json &answer, const std::vector<Exchanged> &tables, qint64 logLimit,
                   const LocalChanges &changes, const QString &account, const Echoes &echoes, bool everyRow)
{
    // The answer held every row of the account: the unsure rows it did not move are settled.
    if (everyRow)
        ex.execute(QStringLiteral("DELETE FROM sync_unsure_key"));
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
        for (const QString &held : t.selection.heldBack) {
            if (received.contains(held) || merged.contains(t.table + QLatin1Char('/') + held))
                continue;
            ex.execute(QStringLiteral("INSERT INTO new_elem (table_name, id) SELECT ?, ? WHERE EXISTS (SELECT 1 FROM ") + t.table +
                           QStringLiteral(" WHERE ") + column +
                           QStringLiteral(" = ?) AND NOT EXISTS (SELECT 1 FROM new_elem WHERE table_name = ? AND id = ?)"),
                       {t.table, held, held, t.table, held});
        }
        for (const QString &left : t.selection.leftOut)
            ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = ? AND id = ? AND rowid <= ?"), {t.table, left, logLimit});
    }
    for (const LocalChanges::Merged &c : changes.merged) {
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
            case Merge::sum:
                value = c.base ? *theirs + (*c.local - *c.base) : c.known ? std::max(*theirs, *c.local) : *theirs + *c.local;
                break;
            case Merge::larger:
                value = std::max(*theirs, *c.local);
                break;
            case Merge::earlier:
                value = std::min(*theirs, *c.local);
                break;
            case Merge::review:
                value = c.pending ? std::max(*theirs, *c.local) : *theirs;
                break;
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
        const std::optional<double> current = statNumber(now.front().at(0));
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
    if (!account.isEmpty())
        setState(ex, QStringLiteral("account"), account);
}

} // namespace tolva::sync_own_rows
