#include "features/sync/sync_merged_stats.h"

#include "core/database/database_connection.h"
#include "core/log.h"
#include "features/sync/sync_numbers.h"
#include "features/sync/sync_upload_receipts.h"
#include "features/sync/sync_wire.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <cmath>
#include <map>
#include <set>

namespace tolva::sync_merged_stats {

using namespace sync_tracked_rows;
using namespace sync_upload_receipts;

namespace {

// The local day a statistic's moment counts for (a day starts strictly after local midnight).
std::pair<qint64, qint64> statDaySpan(double dateMs)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(dateMs)) - 1).date();
    return {QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch(), QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch()};
}

// --- sums of several devices ------------------------------------------------------------------
// A share travels as a variable row `syncReceipt.share.<device>.<kind>` that the server keeps
// like any other; the kind is a total's name, or a counter's name, '@' and its local day.
const QString kSharePrefix = QStringLiteral("syncReceipt.share.");

QString dayKind(const QString &name, double dateMs)
{
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(dateMs)) - 1).date();
    return name + QLatin1Char('@') + day.toString(Qt::ISODate);
}

struct SumKind {
    QString name;
    QDate day; // invalid for a total
};

std::optional<SumKind> parseKind(const QString &kind)
{
    const qsizetype at = kind.indexOf(QLatin1Char('@'));
    if (at < 0)
        return kSummedVariables.contains(kind) ? std::optional<SumKind>(SumKind{kind, {}}) : std::nullopt;
    const QString name = kind.left(at);
    const QDate day = QDate::fromString(kind.mid(at + 1), Qt::ISODate);
    if (!kCounterStats.contains(name) || !day.isValid())
        return std::nullopt;
    return SumKind{name, day};
}

// This device's name in its shares.
QString shareDevice(StatementExecutor &ex)
{
    return receiptName(ex).mid(kReceiptPrefix.size());
}

// The shares of an account's value from before devices kept shares: one per account.
QString baseDevice(const QString &account)
{
    const QByteArray digest = QCryptographicHash::hash(account.trimmed().toLower().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("base") + QString::fromLatin1(digest.left(12));
}

qint64 wholeNumber(const std::optional<double> &v)
{
    return v && std::isfinite(*v) ? qint64(std::llround(*v)) : 0;
}

void addShare(StatementExecutor &ex, const QString &kind, const QString &device, qint64 amount)
{
    ex.execute(QStringLiteral("INSERT INTO sync_share (kind, device, value, account) VALUES (?, ?, ?, 0) ON CONFLICT (kind, device) DO "
                              "UPDATE SET value = value + excluded.value"),
               {kind, device, amount});
}

void setShown(StatementExecutor &ex, const QString &kind, qint64 shown)
{
    ex.execute(QStringLiteral("INSERT INTO sync_sum (kind, shown) VALUES (?, ?) ON CONFLICT (kind) DO UPDATE SET shown = excluded.shown"),
               {kind, shown});
}

// Marks a row to be sent (or not): the account's value is `theirs` (none: unknown).
bool markSum(StatementExecutor &ex, const QString &table, const QString &key, qint64 value, std::optional<qint64> theirs)
{
    if (theirs && *theirs == value) {
        ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = ? AND id = ?"), {table, key});
        return false;
    }
    ex.execute(QStringLiteral("INSERT INTO new_elem (table_name, id) SELECT ?, ? WHERE NOT EXISTS (SELECT 1 FROM new_elem WHERE "
                              "table_name = ? AND id = ?)"),
               {table, key, table, key});
    return true;
}

// The account's value of a row: brought by the answer, else as last exchanged.
std::optional<qint64> accountValue(StatementExecutor &ex, const QString &table, const QString &key,
                                   const std::map<QString, qint64> &brought)
{
    if (const auto it = brought.find(key); it != brought.end())
        return it->second;
    const SqlRows known = ex.select(QStringLiteral("SELECT value FROM sync_known_key WHERE table_name = ? AND id = ?"), {table, key});
    if (known.empty() || known.front().at(0).isNull())
        return std::nullopt;
    return wholeNumber(syncNumber(known.front().at(0)));
}

// A total: its variable holds the sum of the shares. Answers whether it is to be sent.
bool writeTotal(StatementExecutor &ex, const QString &name, qint64 sum, const std::map<QString, qint64> &broughtRows)
{
    const SqlRows rows = ex.select(QStringLiteral("SELECT value FROM variable WHERE name = ?"), {name});
    if (rows.empty())
        ex.execute(QStringLiteral("INSERT INTO variable (name, value) VALUES (?, ?)"), {name, QString::number(sum)});
    else if (wholeNumber(syncNumber(rows.front().at(0))) != sum)
        ex.execute(QStringLiteral("UPDATE variable SET value = ? WHERE name = ?"), {QString::number(sum), name});
    setShown(ex, name, sum);
    return markSum(ex, kVariable, name, sum, accountValue(ex, kVariable, name, broughtRows));
}

// A day's counter: the account's row of that day (the lowest id it has) holds the sum of the
// shares, its other rows 0; rows of this device that the account lacks go (their figures are in
// this device's share), unless none of the account's is here: then the lowest is sent.
bool writeDay(StatementExecutor &ex, const QString &kind, const SumKind &k, qint64 sum, const std::map<QString, qint64> &broughtRows,
              const QSet<QString> &known)
{
    const qint64 from = QDateTime(k.day, QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 to = QDateTime(k.day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    const SqlRows rows = ex.select(QStringLiteral("SELECT id, value FROM stat WHERE name = ? AND date > ? AND date <= ? ORDER BY id"),
                                   {k.name, from, to});
    if (rows.empty())
        return false; // the day's row comes with a later answer
    std::optional<QString> canonical;
    for (const SqlRow &r : rows) {
        const QString id = syncKeyText(r.at(0)).value_or(QString());
        if (known.contains(id)) {
            canonical = id;
            break;
        }
    }
    if (!canonical)
        canonical = syncKeyText(rows.front().at(0)).value_or(QString());
    bool send = false;
    for (const SqlRow &r : rows) {
        const QString id = syncKeyText(r.at(0)).value_or(QString());
        const bool isKnown = known.contains(id);
        if (id != *canonical && !isKnown) {
            ex.execute(QStringLiteral("DELETE FROM stat WHERE id = ?"), {id.toLongLong()});
            ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = 'stat' AND id = ?"), {id});
            continue;
        }
        const qint64 value = id == *canonical ? sum : 0;
        if (wholeNumber(syncNumber(r.at(1))) != value)
            ex.execute(QStringLiteral("UPDATE stat SET value = ? WHERE id = ?"), {QString::number(value), id.toLongLong()});
        if (isKnown)
            send = markSum(ex, kStat, id, value, accountValue(ex, kStat, id, broughtRows)) || send;
        else
            markSum(ex, kStat, id, value, std::nullopt); // sent with a claim of its id
    }
    setShown(ex, kind, sum);
    return send;
}

} // namespace

void createTables(StatementExecutor &ex, bool firstSync)
{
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
}

// A statistic that waited for an exchange at the update, whose id the account has for the same
// name and day, is the account's row changed here: merged with it as a row whose base is unknown.
void settleUnsureStats(StatementExecutor &ex, const SyncAnswer &answer)
{
    const QSet<QString> unsure = unsureKeys(ex, kStat);
    if (unsure.isEmpty())
        return;
    for (const auto &[key, stat] : answerRows(answer, kStat)) {
        if (!unsure.contains(key))
            continue;
        const SqlRows local = ex.select(QStringLiteral("SELECT date, name FROM stat WHERE id = ?"), {key.toLongLong()});
        const Json row = stat.json();
        const Json *name = syncMember(row, "name");
        const auto date = syncNumber(syncMember(row, "date"));
        const auto localDate = local.empty() ? std::nullopt : local.front().at(0).toOptionalReal();
        if (!local.empty() && name && name->is_string() && date && localDate &&
            local.front().at(1).toOptionalText() == QString::fromStdString(name->get<std::string>()) &&
            statDaySpan(*date) == statDaySpan(*localDate))
            rememberKey(ex, kStat, key, std::nullopt, true);
        ex.execute(QStringLiteral("DELETE FROM sync_unsure_key WHERE table_name = 'stat' AND id = ?"), {key});
    }
}

// Joins each gauge the account has not seen to the account's row of the same day and name.
void foldUnseenStats(StatementExecutor &ex)
{
    const QSet<QString> known = knownKeys(ex, kStat);
    const SqlRows rows = ex.select(QStringLiteral("SELECT id, date, name, value FROM stat ORDER BY id"));
    for (const SqlRow &unseen : rows) {
        const std::optional<QString> key = syncKeyText(unseen.at(0));
        const QString name = unseen.at(2).toOptionalText().value_or(QString());
        const auto date = unseen.at(1).toOptionalReal();
        // Counters are sums of shares (writeSums).
        if (!key || known.contains(*key) || !date || mergeOf(kStat, name) != Merge::larger)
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
        const double mine = syncNumber(unseen.at(3)).value_or(0);
        const double theirs = syncNumber(account->at(2)).value_or(0);
        const double value = std::max(mine, theirs);
        // The account's row keeps its moment: it stays within its day.
        if (value != theirs)
            ex.execute(QStringLiteral("UPDATE stat SET value = ? WHERE id = ?"), {wholeText(value), account->at(0).toOptionalInt().value_or(0)});
        ex.execute(QStringLiteral("DELETE FROM stat WHERE id = ?"), {key->toLongLong()});
        ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = 'stat' AND id = ?"), {*key});
        logInfo(kTag, QStringLiteral("syncNow : statistique %1 de cet appareil ajoutée à la ligne %2 du compte (%3)")
                          .arg(*key, syncKeyText(account->at(0)).value_or(QString()), name));
    }
}

// What the rows of each kind hold here: a total's variable, the sum of a day's rows of a counter.
std::map<QString, qint64> localSums(StatementExecutor &ex)
{
    std::map<QString, qint64> sums;
    for (const QString &name : kSummedVariables) {
        const SqlRows rows = ex.select(QStringLiteral("SELECT value FROM variable WHERE name = ?"), {name});
        if (!rows.empty())
            sums[name] = wholeNumber(syncNumber(rows.front().at(0)));
    }
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT name, date, value FROM stat WHERE name IN (?, ?, ?)"),
                                     {kCounterStats.at(0), kCounterStats.at(1), kCounterStats.at(2)})) {
        const auto date = syncNumber(r.at(1));
        if (date)
            sums[dayKind(r.at(0).toOptionalText().value_or(QString()), *date)] += wholeNumber(syncNumber(r.at(2)));
    }
    return sums;
}

void takeShares(StatementExecutor &ex)
{
    ex.atomically([&] {
        std::map<QString, qint64> shown;
        for (const SqlRow &r : ex.select(QStringLiteral("SELECT kind, shown FROM sync_sum")))
            shown[r.at(0).toOptionalText().value_or(QString())] = r.at(1).toOptionalInt().value_or(0);
        QString device;
        for (const auto &[kind, local] : localSums(ex)) {
            const auto s = shown.find(kind);
            const qint64 before = s == shown.end() ? 0 : s->second;
            if (local == before)
                continue;
            // Figures only grow here; a lower one (rows another release wrote) adds nothing.
            if (local > before) {
                if (device.isEmpty())
                    device = shareDevice(ex);
                addShare(ex, kind, device, local - before);
            }
            setShown(ex, kind, local);
        }
    });
}

Shares sharesToSend(StatementExecutor &ex, bool holdBack)
{
    Shares out;
    for (const SqlRow &r :
         ex.select(QStringLiteral("SELECT kind, device, value, sent FROM sync_share WHERE value > account ORDER BY kind, device"))) {
        const QString kind = r.at(0).toOptionalText().value_or(QString());
        const QString owner = r.at(1).toOptionalText().value_or(QString());
        const qint64 value = r.at(2).toOptionalInt().value_or(0);
        const bool sentBefore = r.at(3).toOptionalInt().value_or(0) > 0;
        // Shares go once an answer told which the account holds: the server keeps the last write,
        // which must not be an older value of another device's share, and an answer leaves out
        // the rows its request carried, which must not hide the account's shares of a sum.
        if (holdBack) {
            ++out.heldBack;
            continue;
        }
        out.rows.push_back({{"name", (kSharePrefix + owner + QLatin1Char('.') + kind).toStdString()}, {"value", QString::number(value).toStdString()}});
        out.sent.push_back({kind, owner, value, sentBefore});
        ex.execute(QStringLiteral("UPDATE sync_share SET sent = ? WHERE kind = ? AND device = ?"), {value, kind, owner});
    }
    return out;
}

int writeSums(StatementExecutor &ex, const SyncAnswer &answer, const std::vector<Share> &sent, const QString &account, bool everyRow)
{
    // Kinds of which the account had shares before this request: an earlier request's share may
    // be in the account's rows though its answer never came.
    std::set<std::pair<QString, QString>> firstSent;
    for (const Share &s : sent) {
        if (!s.sentBefore)
            firstSent.insert({s.kind, s.device});
    }
    std::set<QString> held;
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT kind, device, account, sent FROM sync_share WHERE account > 0 OR sent > 0"))) {
        const QString kind = r.at(0).toOptionalText().value_or(QString());
        if (r.at(2).toOptionalInt().value_or(0) > 0 || !firstSent.count({kind, r.at(1).toOptionalText().value_or(QString())}))
            held.insert(kind);
    }
    for (const Share &s : sent) {
        ex.execute(QStringLiteral("UPDATE sync_share SET account = ? WHERE kind = ? AND device = ?"), {s.value, s.kind, s.device});
    }
    const SyncAnswerRows *variables = answer.rows(kVariable);
    for (size_t i = 0; variables && i < variables->size(); ++i) {
        const Json row = variables->json(i);
        const Json *n = syncMember(row, "name");
        if (!n || !n->is_string())
            continue;
        const QString name = QString::fromStdString(n->get<std::string>());
        if (!name.startsWith(kSharePrefix))
            continue;
        const QString rest = name.mid(kSharePrefix.size());
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        const auto value = syncNumber(syncMember(row, "value"));
        if (dot <= 0 || !parseKind(rest.mid(dot + 1)) || !value || !std::isfinite(*value) || *value < 0)
            continue;
        const QString kind = rest.mid(dot + 1);
        ex.execute(QStringLiteral("INSERT INTO sync_share (kind, device, value, account) VALUES (?, ?, ?, ?) ON CONFLICT (kind, device) DO "
                                  "UPDATE SET value = MAX(value, excluded.value), account = excluded.account"),
                   {kind, rest.left(dot), qint64(std::llround(*value)), qint64(std::llround(*value))});
        held.insert(kind);
    }
    // The account's rows of each sum in the answer: by key, and by kind.
    std::map<QString, qint64> totalRows;
    std::map<QString, qint64> statRows;
    std::map<QString, qint64> byKind;
    for (const auto &[key, row] : answerRows(answer, kVariable)) {
        if (kSummedVariables.contains(key))
            byKind[key] = totalRows[key] = wholeNumber(wireValue(row.json()));
    }
    for (const auto &[key, stat] : answerRows(answer, kStat)) {
        const Json row = stat.json();
        const Json *name = syncMember(row, "name");
        const auto date = syncNumber(syncMember(row, "date"));
        if (!name || !name->is_string() || !date || !kCounterStats.contains(QString::fromStdString(name->get<std::string>())))
            continue;
        statRows[key] = wholeNumber(wireValue(row));
        byKind[dayKind(QString::fromStdString(name->get<std::string>()), *date)] += statRows[key];
    }
    if (everyRow && stateValue(ex, QStringLiteral("adopt"))) {
        // What a database that synchronised before shares holds above the account's value, it
        // added (when another device added too, the larger is kept, as before shares).
        const QString device = shareDevice(ex);
        for (const SqlRow &r : ex.select(QStringLiteral("SELECT kind, adopt FROM sync_sum WHERE adopt IS NOT NULL"))) {
            const QString kind = r.at(0).toOptionalText().value_or(QString());
            const auto theirs = byKind.find(kind);
            const qint64 added = r.at(1).toOptionalInt().value_or(0) - (theirs == byKind.end() ? 0 : theirs->second);
            if (added > 0)
                addShare(ex, kind, device, added);
        }
        ex.execute(QStringLiteral("UPDATE sync_sum SET adopt = NULL"));
        ex.execute(QStringLiteral("DELETE FROM sync_state WHERE name = 'adopt'"));
    }
    // A value of the account without any share is from before shares: it is the account's base.
    for (const auto &[kind, value] : byKind) {
        if (value > 0 && !held.count(kind))
            ex.execute(QStringLiteral("INSERT INTO sync_share (kind, device, value, account) VALUES (?, ?, ?, 0) ON CONFLICT (kind, device) DO "
                                      "UPDATE SET value = MAX(value, excluded.value)"),
                       {kind, baseDevice(account), value});
    }
    int toSend = 0;
    const QSet<QString> known = knownKeys(ex, kStat);
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT kind, SUM(value) FROM sync_share GROUP BY kind"))) {
        const QString kind = r.at(0).toOptionalText().value_or(QString());
        const auto k = parseKind(kind);
        if (!k)
            continue;
        const qint64 sum = r.at(1).toOptionalInt().value_or(0);
        const bool send = k->day.isValid() ? writeDay(ex, kind, *k, sum, statRows, known) : writeTotal(ex, kind, sum, totalRows);
        toSend += send ? 1 : 0;
    }
    return toSend;
}

LocalChanges mergedChanges(StatementExecutor &ex, const SyncAnswer &answer, const Withheld &withheld, qint64 logLimit)
{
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
    return changes;
}

// Merged rows take their merged value with the account's (the larger gauge, the earlier first
// run, the last review), and wait in the change log when the account lacks it. Sums are written
// by writeSums.
void writeMergedValues(StatementExecutor &ex, const SyncAnswer &answer, const LocalChanges &changes)
{
    for (const LocalChanges::Merged &c : changes.merged) {
        if (mergeOf(c.table, c.name) == Merge::sum)
            continue; // the sum of the shares (writeSums)
        std::optional<double> brought;
        for (const auto &[key, row] : answerRows(answer, c.table)) {
            if (key == c.key)
                brought = wireValue(row.json());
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
}

} // namespace tolva::sync_merged_stats
