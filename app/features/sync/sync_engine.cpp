#include "features/sync/sync_engine.h"

#include "core/async.h"
#include "core/clock.h"
#include "features/course_database/card_search.h"
#include "core/database/database_errors.h"
#include "features/content/content_importer.h"
#include "core/database/sql_database.h"
#include "features/course_database/sync_tracking.h"
#include "core/log.h"
#include "core/network/secret_filter.h"
#include "core/number_text.h"
#include "features/sync/device_clock.h"
#include "features/sync/sync_answer_rows.h"
#include "features/sync/sync_id_claims.h"
#include "features/sync/sync_known_keys.h"
#include "features/sync/sync_merged_stats.h"
#include "features/sync/sync_row_check.h"
#include "features/sync/sync_row_moves.h"
#include "features/sync/sync_row_versions.h"
#include "features/sync/sync_tracked_rows.h"
#include "features/sync/sync_upload_receipts.h"

#include <cmath>
#include <map>
#include <unordered_map>

namespace tolva {

using SyncJson = nlohmann::ordered_json;

namespace {

const QString kSyncTag = QStringLiteral("sync");

// What the request is built from, read in one job so that rows and change log agree.
struct SyncSnapshot {
    SqlValue lastSync;
    bool hasLastSync = false;
    // The largest change-log row read: entries after it came later and stay pending.
    qint64 logLimit = 0;
    std::array<SqlRows, kSyncTables.size()> rows;
    // Rows of the device-numbered tables that this request does not carry.
    std::array<sync_known_keys::Selection, kSyncTables.size()> withheld;
    // The receipt this request may carry (none while an earlier upload waits for its outcome).
    std::optional<sync_upload_receipts::Receipt> receipt;
    // The request asks for every row of the account (rows of the update to settle).
    bool everyRow = false;
    // Claims of the ids of rows the account has not seen (variable rows).
    std::vector<SyncJson> claims;
    // Shares of sums (variable rows).
    sync_merged_stats::Shares shares;
};

struct SyncRequest {
    std::string body;
    qint64 sent = 0;
    std::array<qint64, kSyncTables.size()> counts{};
    // Per table, the text form of the key of each row sent.
    std::array<std::vector<QString>, kSyncTables.size()> sentKeys;
    qint64 logLimit = 0;
    std::array<sync_known_keys::Selection, kSyncTables.size()> withheld;
    // Per table, the rows sent whose upload is written down, by key.
    std::array<std::map<QString, SyncJson>, kSyncTables.size()> sentRows;
    // The receipt carried (0: none) and the rows written down with it.
    std::optional<sync_upload_receipts::Receipt> receipt;
    std::vector<sync_upload_receipts::SentRow> upload;
    bool everyRow = false;
    std::vector<sync_merged_stats::Share> shares;
    qint64 sharesHeldBack = 0;
};

QString quotedSyncName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

qint64 lastChangeLogRow(StatementExecutor &ex)
{
    const SqlRows rows = ex.select(QStringLiteral("SELECT MAX(rowid) FROM new_elem"));
    return rows.empty() ? 0 : rows.front().at(0).toOptionalInt().value_or(0);
}

bool isZeroSyncDate(const SqlValue &v)
{
    if (v.isInteger())
        return v.integer() == 0;
    if (v.isReal())
        return v.real() == 0.0;
    if (v.isText())
        return v.text() == QLatin1String("0");
    return false;
}

std::shared_ptr<SyncSnapshot> readSyncSnapshot(StatementExecutor &ex, bool first, bool holdBack, bool onlyNew, bool keptOwn)
{
    auto snapshot = std::make_shared<SyncSnapshot>();
    const SqlRows last = ex.select(QStringLiteral("SELECT last_sync FROM sync_info"));
    if (!last.empty()) {
        snapshot->lastSync = last.front().at(0);
        snapshot->hasLastSync = true;
    }
    sync_merged_stats::takeShares(ex);
    snapshot->logLimit = lastChangeLogRow(ex);
    if (holdBack && !first && sync_known_keys::hasUnsureRows(ex)) {
        // As after the server's consistency flag: the answer brings every row of the account.
        snapshot->lastSync = SqlValue(1);
        snapshot->hasLastSync = true;
        snapshot->everyRow = true;
    } else if (holdBack && first && snapshot->hasLastSync && isZeroSyncDate(snapshot->lastSync)) {
        // A first exchange is answered with every row of the account: it settles the unsure rows.
        snapshot->everyRow = true;
    }
    for (size_t i = 0; i < kSyncTables.size(); ++i) {
        const QString table = QString::fromLatin1(kSyncTables[i].name);
        const QString key = QString::fromLatin1(kSyncTables[i].key);
        if (first) {
            snapshot->rows[i] = ex.select(QStringLiteral("SELECT * FROM ") + table);
        } else {
            snapshot->rows[i] = ex.select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + key +
                                              QStringLiteral(" IN (SELECT DISTINCT id FROM new_elem WHERE table_name = ? AND rowid <= ?)"),
                                          {table, snapshot->logLimit});
        }
        snapshot->withheld[i] = sync_known_keys::select(ex, table, snapshot->rows[i], holdBack, first && onlyNew, snapshot->logLimit,
                                                         keptOwn, first && !onlyNew && snapshot->everyRow);
    }
    std::vector<sync_id_claims::Claim> claims;
    for (size_t i = 0; i < kSyncTables.size(); ++i) {
        for (const QString &key : snapshot->withheld[i].claimed)
            claims.push_back({QString::fromLatin1(kSyncTables[i].name), key});
    }
    snapshot->claims = sync_id_claims::claimRows(ex, claims);
    snapshot->shares = sync_merged_stats::sharesToSend(ex, holdBack);
    snapshot->receipt = sync_upload_receipts::nextReceipt(ex);
    return snapshot;
}

// Rows are cleaned as they are made (the encoder's rules), so the whole request is written
// once without a second walk over its rows.
std::shared_ptr<const SyncRequest> buildSyncRequest(const SyncSnapshot &snapshot, SyncJson info)
{
    auto request = std::make_shared<SyncRequest>();
    request->logLimit = snapshot.logLimit;
    request->withheld = snapshot.withheld;
    request->everyRow = snapshot.everyRow;
    request->shares = snapshot.shares.sent;
    request->sharesHeldBack = snapshot.shares.heldBack;
    SyncJson data = SyncJson::object();
    for (size_t i = 0; i < kSyncTables.size(); ++i) {
        const SqlRows &rows = snapshot.rows[i];
        request->counts[i] = qint64(rows.size());
        request->sent += qint64(rows.size());
        if (rows.empty())
            continue;
        const QString key = QString::fromLatin1(kSyncTables[i].key);
        SyncJson list = SyncJson::array();
        auto &keys = request->sentKeys[i];
        keys.reserve(rows.size());
        std::vector<std::string> names;
        for (const auto &column : rows.front().columns())
            names.push_back(column.toStdString());
        const QString table = QString::fromLatin1(kSyncTables[i].name);
        for (const SqlRow &row : rows) {
            list.push_back(syncRowObject(row, names, [&](size_t c) {
                logWarn(kSyncTag, QStringLiteral("syncNow : valeur non UTF-8 non envoyée (%1.%2, %3=%4)")
                                      .arg(table, QString::fromStdString(names[c]), key,
                                           syncKeyText(row.value(key)).value_or(QStringLiteral("null"))));
            }));
            if (auto k = syncKeyText(row.value(key))) {
                keys.push_back(*k);
                if (sync_upload_receipts::isRemembered(table, list.back())) {
                    request->sentRows[i][*k] = list.back();
                    request->upload.push_back({table, *k, list.back()});
                }
            }
        }
        data[kSyncTables[i].name] = std::move(list);
    }
    // Rows the account may not have leave with a receipt, so that their outcome is known even
    // when the answer is lost, and with the claims of their ids.
    SyncJson extra = SyncJson::array();
    for (const SyncJson &claim : snapshot.claims)
        extra.push_back(claim);
    for (const SyncJson &share : snapshot.shares.rows)
        extra.push_back(share);
    if (snapshot.receipt && !request->upload.empty()) {
        request->receipt = snapshot.receipt;
        extra.push_back({{"name", snapshot.receipt->name.toStdString()}, {"value", QString::number(snapshot.receipt->seq).toStdString()}});
    } else {
        request->upload.clear();
    }
    if (!extra.empty()) {
        SyncJson reordered = SyncJson::object();
        bool placed = false;
        for (auto &[name, list] : data.items()) {
            if (name == "variable") {
                list.insert(list.end(), extra.begin(), extra.end());
                placed = true;
            } else if (name == "user_variable" && !placed) {
                reordered["variable"] = extra;
                placed = true;
            }
            reordered[name] = std::move(list);
        }
        if (!placed)
            reordered["variable"] = extra;
        data = std::move(reordered);
    }
    SyncJson body = SyncJson::object();
    body["info"] = cleanSyncJson(info);
    body["data"] = std::move(data);
    request->body = body.dump();
    return request;
}

// Deletes change-log entries of `table` for `keys`, in chunks, within the rowid condition.
void clearChangeLog(StatementExecutor &ex, const QString &table, const std::vector<QString> &keys, const QString &rowCondition,
                    const SqlArgs &rowArgs)
{
    for (size_t start = 0; start < keys.size(); start += kSyncIdChunk) {
        const size_t end = std::min(keys.size(), start + size_t(kSyncIdChunk));
        QStringList marks;
        SqlArgs args{table};
        for (size_t i = start; i < end; ++i) {
            marks.append(QStringLiteral("?"));
            args.push_back(keys[i]);
        }
        args.insert(args.end(), rowArgs.begin(), rowArgs.end());
        ex.execute(QStringLiteral("DELETE FROM new_elem WHERE table_name = ? AND id IN (") + marks.join(QLatin1Char(',')) +
                       QStringLiteral(") AND ") + rowCondition,
                   args);
    }
}

// How a column stores what is bound to it (SQLite's rules for a declared type).
enum class SyncAffinity { text, numeric, none };

SyncAffinity syncAffinity(const QString &declared)
{
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("INT")))
        return SyncAffinity::numeric;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT")))
        return SyncAffinity::text;
    if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
        return SyncAffinity::none;
    return SyncAffinity::numeric;
}

// A real bound to a column that converts it would not keep its value: SQLite writes a real into
// text with 15 digits, and reads a text into a real off by one unit in the last place for some
// numbers. A real goes to a text column as its shortest exact text, to a numeric one as itself.
std::optional<SqlValue> exactReal(const SyncJson &v, SyncAffinity affinity)
{
    if (!v.is_number_float() || affinity == SyncAffinity::none)
        return std::nullopt;
    if (affinity == SyncAffinity::text)
        return SqlValue(*syncValueText(v));
    return SqlValue(v.get<double>());
}

// Insert rule: values as they are; booleans as 1 or 0; card_stat.favourite as 1 or 0.
SqlValue insertValue(const SyncJson &v, bool favourite, SyncAffinity affinity)
{
    if (favourite)
        return SqlValue(qint64(syncValueSet(v) ? 1 : 0));
    if (auto real = exactReal(v, affinity))
        return *real;
    switch (v.type()) {
    case SyncJson::value_t::null:
        return SqlValue();
    case SyncJson::value_t::boolean:
        return SqlValue(qint64(v.get<bool>() ? 1 : 0));
    case SyncJson::value_t::number_integer:
        return SqlValue(v.get<qint64>());
    case SyncJson::value_t::number_unsigned:
        if (v.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
            return SqlValue(qint64(v.get<quint64>()));
        return SqlValue(double(v.get<quint64>()));
    case SyncJson::value_t::number_float:
        return SqlValue(v.get<double>());
    case SyncJson::value_t::string:
        return SqlValue(QString::fromStdString(v.get_ref<const std::string &>()));
    default:
        return SqlValue(QString::fromStdString(v.dump()));
    }
}

// Update rule: null as NULL, booleans as "1" or "0", everything else as its text form.
SqlValue updateValue(const SyncJson &v, SyncAffinity affinity)
{
    if (auto real = exactReal(v, affinity))
        return *real;
    if (v.is_null())
        return SqlValue();
    if (v.is_boolean())
        return SqlValue(v.get<bool>() ? QStringLiteral("1") : QStringLiteral("0"));
    if (v.is_string())
        return SqlValue(QString::fromStdString(v.get_ref<const std::string &>()));
    return SqlValue(*syncValueText(v));
}

// The table's own columns, by lower-case name (SQLite names are case-insensitive), and the
// statement texts already made for a set of columns.
class SyncColumns {
public:
    struct Column {
        QString quoted;
        char index = 0;
        bool favourite = false;
        SyncAffinity affinity = SyncAffinity::none;
    };

    SyncColumns(StatementExecutor &ex, const QString &table)
        : _table(table)
    {
        char index = 1;
        for (const SqlRow &row : ex.select(QStringLiteral("PRAGMA table_info(") + quotedSyncName(table) + QLatin1Char(')'))) {
            const QString name = row.textValue(QStringLiteral("name"));
            _byLower.insert(name.toLower(), Column{quotedSyncName(name), index++,
                                                   table == QLatin1String("card_stat") && name.compare(QLatin1String("favourite"), Qt::CaseInsensitive) == 0,
                                                   syncAffinity(row.textValue(QStringLiteral("type")))});
        }
    }
    // The table's column that the row names, or null when the table lacks it.
    const Column *find(const std::string &name)
    {
        auto it = _seen.find(name);
        if (it == _seen.end()) {
            const auto known = _byLower.constFind(QString::fromStdString(name).toLower());
            it = _seen.emplace(name, known == _byLower.cend() ? Column{} : *known).first;
        }
        return it->second.index == 0 ? nullptr : &it->second;
    }
    // The statement for these columns (their indexes in `signature`).
    const QString &statement(bool update, const std::string &signature, const std::vector<const Column *> &columns,
                             const QString &key)
    {
        auto &cache = update ? _updates : _inserts;
        auto it = cache.find(signature);
        if (it != cache.end())
            return it->second;
        QStringList names;
        for (const Column *c : columns)
            names.append(update ? c->quoted + QStringLiteral(" = ?") : c->quoted);
        QString sql;
        if (update) {
            sql = QStringLiteral("UPDATE ") + quotedSyncName(_table) + QStringLiteral(" SET ") + names.join(QStringLiteral(", ")) +
                  QStringLiteral(" WHERE ") + quotedSyncName(key) + QStringLiteral(" = ?");
        } else if (!names.isEmpty()) {
            QStringList marks;
            for (qsizetype i = 0; i < names.size(); ++i)
                marks.append(QStringLiteral("?"));
            sql = QStringLiteral("INSERT OR IGNORE INTO ") + quotedSyncName(_table) + QStringLiteral(" (") + names.join(QLatin1Char(',')) +
                  QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        return cache.emplace(signature, std::move(sql)).first->second;
    }

private:
    QString _table;
    QHash<QString, Column> _byLower;
    std::unordered_map<std::string, Column> _seen;
    std::unordered_map<std::string, QString> _inserts;
    std::unordered_map<std::string, QString> _updates;
};

// The statement that writes one row of the answer, and its arguments.
std::pair<QString, SqlArgs> planSyncWrite(const SyncAnswerRows &rows, size_t row, const QString &key, SyncColumns &columns, bool exists,
                                          const std::optional<QString> &keyText)
{
    std::string signature;
    std::vector<const SyncColumns::Column *> used;
    SqlArgs args;
    for (size_t m = 0; m < rows.memberCount(row); ++m) {
        const SyncColumns::Column *column = columns.find(rows.memberName(row, m));
        if (!column)
            continue; // a column the table lacks never reaches a statement
        signature += column->index;
        used.push_back(column);
        const SyncJson value = rows.memberValue(row, m);
        args.push_back(exists ? updateValue(value, column->affinity) : insertValue(value, column->favourite, column->affinity));
    }
    if (exists)
        args.push_back(SqlValue(*keyText));
    return {columns.statement(exists, signature, used, key), std::move(args)};
}

// SQLite refused the values of one row, not the database: a constraint, a type, a size.
bool isRowRefusal(const SqliteError &e)
{
    const int primary = e.resultCode() & 0xFF;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_MISMATCH || primary == SQLITE_TOOBIG || primary == SQLITE_RANGE;
}

// Keys of `table` the learner changed after the request was built and before the answer came:
// the answer's rows for them are older than the edit, which the next exchange sends. Entries the
// merge itself adds while applying (a card following its category to another id) are no edit.
QSet<QString> keysChangedSince(StatementExecutor &ex, const QString &table, qint64 logLimit, qint64 applyStart)
{
    QSet<QString> keys;
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT DISTINCT id FROM new_elem WHERE table_name = ? AND rowid > ? AND rowid <= ?"),
                                     {table, logLimit, applyStart})) {
        if (auto text = syncKeyText(r.at(0)))
            keys.insert(*text);
    }
    return keys;
}

// Rows of the answer that are not written: this device's own upload coming back, receipts.
using SyncSkip = std::function<bool(const QString &table, const QString &key, const SyncAnswerRow &row)>;

// Each row is read from the answer's compact rows as it is written: nothing per row is held but
// its place in the list.
qint64 applySyncAnswer(StatementExecutor &ex, const SyncAnswer &answer, qint64 logLimit, qint64 applyStart, const SyncProgressCallback &progress,
                       const SyncSkip &skip = {})
{
    if (!answer.dataHeld)
        return 0;
    qint64 totalRows = 0;
    for (const auto &rows : answer.tables) {
        if (rows)
            totalRows += rows->listSize();
    }
    const auto cardCount = syncAnswerInt(syncMember(answer.head, "nbUserCard"));
    const auto report = [&](qint64 applied) {
        if (progress)
            progress({SyncPhase::installing, 0, std::nullopt, applied, totalRows, cardCount});
    };
    report(0);
    qint64 applied = 0;
    bool cardStatTouched = false;
    for (size_t t = 0; t < kSyncTables.size(); ++t) {
        const SyncAnswerRows *rows = answer.tables[t] ? &*answer.tables[t] : nullptr;
        if (!rows || rows->size() == 0)
            continue;
        const QString table = QString::fromLatin1(kSyncTables[t].name);
        const QString key = QString::fromLatin1(kSyncTables[t].key);
        cardStatTouched = cardStatTouched || table == QLatin1String("card_stat");

        const QSet<QString> editedMeanwhile = keysChangedSince(ex, table, logLimit, applyStart);
        qint64 keptLocal = 0;
        std::vector<size_t> kept;
        for (size_t row = 0; row < rows->size(); ++row) {
            const std::optional<QString> text = rows->keyText(row);
            if (text && editedMeanwhile.contains(*text)) {
                ++keptLocal;
                continue;
            }
            if (skip && skip(table, text.value_or(QString()), SyncAnswerRow(rows, row)))
                continue;
            kept.push_back(row);
        }
        if (keptLocal > 0)
            logInfo(kSyncTag, QStringLiteral("syncNow : %1 ligne(s) de %2 modifiée(s) pendant l'échange gardent la valeur locale")
                                  .arg(keptLocal)
                                  .arg(table));
        // Which rows update one here, all asked before anything is written: a key given twice is
        // inserted once.
        std::vector<bool> existing(kept.size());
        for (size_t start = 0; start < kept.size(); start += kSyncIdChunk) {
            const size_t end = std::min(kept.size(), start + size_t(kSyncIdChunk));
            QStringList marks;
            SqlArgs args;
            for (size_t i = start; i < end; ++i) {
                if (auto text = rows->keyText(kept[i])) {
                    marks.append(QStringLiteral("?"));
                    args.push_back(*text);
                }
            }
            if (args.empty())
                continue;
            QSet<QString> found;
            for (const SqlRow &r : ex.select(QStringLiteral("SELECT ") + quotedSyncName(key) + QStringLiteral(" FROM ") + quotedSyncName(table) +
                                                 QStringLiteral(" WHERE ") + quotedSyncName(key) + QStringLiteral(" IN (") +
                                                 marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                                             args)) {
                if (auto text = syncKeyText(r.at(0)))
                    found.insert(*text);
            }
            for (size_t i = start; i < end; ++i) {
                const auto text = rows->keyText(kept[i]);
                existing[i] = text && found.contains(*text);
            }
        }

        SyncColumns columns(ex, table);
        for (size_t i = 0; i < kept.size(); ++i) {
            const std::optional<QString> keyText = rows->keyText(kept[i]);
            const auto [sql, args] = planSyncWrite(*rows, kept[i], key, columns, existing[i], keyText);
            if (sql.isEmpty())
                continue;
            try {
                ex.execute(sql, args); // prepared once per statement text by the executor's cache
            } catch (const SqliteError &e) {
                // A row the checks let through that SQLite refuses (a constraint only the table
                // knows): only this statement is undone; the rest of the answer applies.
                if (!isRowRefusal(e))
                    throw;
                logWarn(kSyncTag, QStringLiteral("syncNow : ligne refusée par la base (%1) : %2").arg(keyText.value_or(QString()), e.text()));
            }
        }
        applied += qint64(rows->size());
        report(applied);
    }
    if (cardStatTouched)
        ex.execute(QStringLiteral("UPDATE card SET card_stat_id = card.id WHERE card.id IN (SELECT card_id FROM card_stat)"));
    return applied;
}

void finishSync(StatementExecutor &ex, const SyncAnswer &answer, const QString &syncDate, const SyncRequest &request,
                qint64 applyStart)
{
    ex.execute(QStringLiteral("UPDATE sync_info SET last_sync = ?"), {syncDate});
    // Card texts that the synchronisation changed are folded for the search now.
    refreshCardSearch(ex);
    // Only the entries the request was built from: a row changed on the device since then
    // keeps its pending mark.
    for (size_t i = 0; i < kSyncTables.size(); ++i)
        clearChangeLog(ex, QString::fromLatin1(kSyncTables[i].name), request.sentKeys[i], QStringLiteral("rowid <= ?"),
                       {request.logLimit});
    // Received rows: the same entries, and those that applying them just added.
    for (size_t t = 0; t < kSyncTables.size(); ++t) {
        const SyncAnswerRows *rows = answer.tables[t] ? &*answer.tables[t] : nullptr;
        std::vector<QString> keys;
        for (size_t row = 0; rows && row < rows->size(); ++row) {
            if (auto text = rows->keyText(row))
                keys.push_back(*text);
            if (keys.size() == size_t(kSyncIdChunk) || row + 1 == rows->size()) {
                clearChangeLog(ex, QString::fromLatin1(kSyncTables[t].name), keys, QStringLiteral("(rowid <= ? OR rowid > ?)"),
                               {request.logLimit, applyStart});
                keys.clear();
            }
        }
    }
}

bool isProgrammingError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error &) {
        return true;
    } catch (const ArgumentError &) {
        return true;
    } catch (const StateError &) {
        return true;
    } catch (...) {
        return false;
    }
}

QString syncBool(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

bool isFullBackupDate(const SqlValue &v)
{
    return (v.isInteger() && v.integer() == -1) || (v.isText() && v.text() == QLatin1String("-1")) || (v.isReal() && v.real() == -1.0);
}

} // namespace

SyncEngine::SyncEngine(std::shared_ptr<SqlDatabase> database, SyncTransport transport, SyncProgressCallback onProgress)
    : _db(std::move(database))
    , _transport(std::move(transport))
    , _onProgress(std::move(onProgress))
{
}

QCoro::Task<bool> SyncEngine::initSync()
{
    co_await createSyncTracking(*_db);
    co_await _db->customStatement(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_info (last_sync TIMESTAMP);"));
    const SqlRows rows = co_await _db->customSelect(QStringLiteral("SELECT last_sync FROM sync_info"));
    const bool none = rows.empty() || rows.front().at(0).isNull();
    if (none || isZeroSyncDate(rows.front().at(0))) {
        co_await _db->customStatement(QStringLiteral("INSERT OR REPLACE INTO sync_info (last_sync) VALUES (0)"));
        _firstSync = true;
    } else if (isFullBackupDate(rows.front().at(0))) {
        // A full backup the server asked for and that did not end: it sends everything again.
        _firstSync = true;
    } else {
        _firstSync = false;
    }
    const bool first = _firstSync;
    std::function<bool(StatementExecutor &)> preparing = [first, account = _account](StatementExecutor &ex) {
        return sync_known_keys::prepare(ex, first, account);
    };
    _onlyNew = co_await _db->connection()->run(0, std::move(preparing));
    logInfo(kSyncTag, QStringLiteral("initSync : firstSync=") + syncBool(_firstSync));
    co_return _firstSync;
}

void SyncEngine::setAccount(QString email)
{
    _account = std::move(email);
}

QCoro::Task<void> SyncEngine::setFirstSync()
{
    _firstSync = true;
    _onlyNew = false;
    _keptOwn = false;
    co_await _db->customStatement(QStringLiteral("UPDATE sync_info SET last_sync = ?"), QStringLiteral("0"));
}

QCoro::Task<void> SyncEngine::setSyncDate(QString value)
{
    co_await _db->customStatement(QStringLiteral("UPDATE sync_info SET last_sync = ?"), value);
}

QCoro::Task<void> SyncEngine::forgetKnownKeys()
{
    std::function<bool(StatementExecutor &)> forgetting = [account = _account](StatementExecutor &ex) {
        return sync_known_keys::forgetKnownKeys(ex, account);
    };
    // An earlier attempt of this switch exchanged with the account: it holds every own row known
    // to it as that exchange left it, or later. Sending those again as they are here would write
    // an older copy over an edit made since (another device's edit of a card, its answers).
    _keptOwn = co_await _db->connection()->run(0, std::move(forgetting));
}

QCoro::Task<void> SyncEngine::prepareFullBackup()
{
    co_await setFirstSync();
    co_await setSyncDate(QStringLiteral("-1"));
}

namespace {

// The steps of one exchange, in the order SyncEngine::syncNow takes them. Those that run on the
// worker call the merge's parts: sync_known_keys (what the account has seen, what a request
// holds back), sync_upload_receipts, sync_id_claims, sync_row_versions, sync_row_moves and
// sync_merged_stats.

// Prepare: the rows to send, what waits, the claims, the shares and the receipt, read in one job
// so that rows and change log agree.
QCoro::Task<std::shared_ptr<SyncSnapshot>> readRequestRows(std::shared_ptr<SqlDatabase> db, bool first, bool holdBack, bool onlyNew,
                                                           bool keptOwn)
{
    std::function<std::shared_ptr<SyncSnapshot>(StatementExecutor &)> read = [first, holdBack, onlyNew, keptOwn](StatementExecutor &ex) {
        return readSyncSnapshot(ex, first, holdBack, onlyNew, keptOwn);
    };
    co_return co_await db->connection()->run(0, std::move(read));
}

// Written down before it leaves: after a lost answer or a kill, the next exchange knows these
// rows when they come back.
QCoro::Task<void> writeDownUpload(std::shared_ptr<SqlDatabase> db, std::shared_ptr<const SyncRequest> request)
{
    if (!request->receipt)
        co_return;
    std::function<int(StatementExecutor &)> recording = [request](StatementExecutor &ex) {
        sync_upload_receipts::recordUpload(ex, *request->receipt, request->upload);
        return 0;
    };
    co_await db->connection()->run(0, std::move(recording));
}

// What the request sends and holds back, logged before it leaves.
SyncResult requestResult(const SyncRequest &request, bool first)
{
    QStringList counts;
    for (size_t i = 0; i < kSyncTables.size(); ++i)
        counts.append(QString::fromLatin1(kSyncTables[i].name) + QLatin1Char('=') + QString::number(request.counts[i]));
    logInfo(kSyncTag, QStringLiteral("syncNow : %1 ligne(s) à envoyer (firstSync=%2, %3)")
                          .arg(request.sent)
                          .arg(syncBool(first), counts.join(QStringLiteral(", "))));

    SyncResult result;
    result.sent = request.sent;
    for (const auto &w : request.withheld)
        result.heldBack += qint64(w.heldBack.size());
    result.heldBack += request.sharesHeldBack;
    return result;
}

// Send: one POST. A failure of the transport becomes the result (none is answered); a
// programming error propagates.
QCoro::Task<std::optional<SyncTransportAnswer>> sendRequest(const SyncTransport &transport, std::shared_ptr<const SyncRequest> request,
                                                            SyncResult &result)
{
    std::optional<SyncTransportAnswer> answer;
    std::exception_ptr failure;
    try {
        answer = co_await transport(QByteArray::fromStdString(request->body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isProgrammingError(failure))
            std::rethrow_exception(failure);
        const ErrorInfo error = describeError(failure);
        if (error.typeName == QLatin1String("TimeoutError")) {
            logError(kSyncTag, QStringLiteral("syncNow : timeout transport"), failure);
            result.code = sync_codes::timeout;
            result.message = kSyncTimeoutMessage;
        } else {
            logError(kSyncTag, QStringLiteral("syncNow : échec transport réseau (kind=") + transportErrorKind(failure) +
                                   QStringLiteral(") — ") + error.text);
            result.code = sync_codes::network;
            result.message = QStringLiteral("Network error: ") + error.text;
        }
        co_return std::nullopt;
    }
    co_return answer;
}

struct CheckedAnswer {
    std::shared_ptr<const SyncAnswer> decoded;
    QString date; // the exchange's syncDate
};

// Check the answer: decoded off the UI thread, accepted when it is a 200 that carries the new
// date. Otherwise none, and `result` says why (a refusal keeps the answer without its rows).
QCoro::Task<std::optional<CheckedAnswer>> checkAnswer(SyncTransportAnswer answer, SyncResult &result)
{
    QString text = std::move(answer.body);
    const int status = answer.status;
    // Rows that cannot be written as they come are left out here (and logged): nothing after
    // sees them.
    const std::shared_ptr<const SyncAnswer> decoded =
        co_await runOffThread([text] { return sync_row_check::withoutFaultyRows(decodeSyncAnswer(text)); });

    const SyncJson *syncDate = decoded ? syncMember(decoded->head, "syncDate") : nullptr;
    const bool refused = decoded && syncMember(decoded->head, "result") && *syncMember(decoded->head, "result") == "ERROR";
    // An accepted answer must carry the new date: without it nothing is applied and the
    // previous date stays.
    const bool dated = syncDate && !syncDate->is_null() && !(syncDate->is_string() && syncDate->get_ref<const std::string &>().empty());
    if (status != 200 || !decoded || (!refused && !dated)) {
        logError(kSyncTag, QStringLiteral("syncNow : réponse serveur invalide (HTTP %1) : ").arg(status) +
                               serverTextExcerpt(text, kServerExcerptChars));
        result.code = (status == 401 || status == 403) ? sync_codes::koAuth : sync_codes::koServer;
        result.message = QStringLiteral("Server error (HTTP %1)").arg(status);
        co_return std::nullopt;
    }
    // The text is not needed any more; the rows go with the job that applies them.
    text = QString();
    result.answer = decoded->withoutRows();
    if (refused) {
        const SyncJson *message = syncMember(decoded->head, "message");
        result.code = sync_codes::koServer;
        result.message = message ? serverTextExcerpt(syncValueText(*message).value_or(QStringLiteral("null")), kServerMessageChars)
                                 : QStringLiteral("null");
        logWarn(kSyncTag, QStringLiteral("syncNow : refus serveur — ") + result.message);
        co_return std::nullopt;
    }
    co_return CheckedAnswer{decoded, *syncValueText(*syncDate)};
}

struct AppliedAnswer {
    qint64 received = 0;
    int moved = 0;
    int sums = 0;
    device_clock::Bounded bounded;
};

// What the apply job takes from the exchange.
struct ApplyJob {
    std::shared_ptr<const SyncAnswer> decoded;
    std::shared_ptr<const SyncRequest> request;
    QString date;
    std::optional<device_clock::ExchangeTime> when;
    SyncProgressCallback progress;
    QString account;
    bool actOnFlags = true;
};

// The tables as the request left them: what each held back, and what the tracked ones sent.
sync_tracked_rows::Withheld withheldRows(const SyncRequest &request)
{
    sync_tracked_rows::Withheld withheld;
    for (size_t i = 0; i < kSyncTables.size(); ++i)
        withheld.emplace_back(QString::fromLatin1(kSyncTables[i].name), request.withheld[i]);
    return withheld;
}

std::vector<sync_known_keys::Exchanged> trackedTables(const SyncRequest &request)
{
    std::vector<sync_known_keys::Exchanged> tracked;
    for (size_t i = 0; i < kSyncTables.size(); ++i) {
        const QString table = QString::fromLatin1(kSyncTables[i].name);
        if (sync_tracked_rows::isDeviceNumbered(table) || table == QLatin1String("variable"))
            tracked.push_back({table, request.sentKeys[i], request.withheld[i], request.sentRows[i]});
    }
    return tracked;
}

// A consistency flag is kept with the exchange that raised it: after a kill the next run still
// makes the exchange the server asked for.
void keepConsistencyFlag(StatementExecutor &ex, const SyncAnswer &answer, bool actOnFlags)
{
    if (actOnFlags && syncFlagSet(answer.head, "serverShouldSendAllData"))
        ex.execute(QStringLiteral("UPDATE sync_info SET last_sync = ?"), {QStringLiteral("1")});
    else if (actOnFlags && (syncFlagSet(answer.head, "syncAllData") || syncFlagSet(answer.head, "clientShouldSendAllData")))
        ex.execute(QStringLiteral("UPDATE sync_info SET last_sync = ?"), {QStringLiteral("-1")});
}

// Apply: the answer's steps in one transaction on the worker (statements sent meanwhile run
// after it commits).
AppliedAnswer applyAnswer(StatementExecutor &ex, const ApplyJob &job)
{
    const SyncAnswer &answer = *job.decoded;
    const SyncRequest &request = *job.request;
    AppliedAnswer applied;
    ex.atomically([&] {
        // What the learner added while the request travelled is this device's too.
        sync_merged_stats::takeShares(ex);
        const qint64 applyStart = lastChangeLogRow(ex);
        // What became of an earlier upload whose answer never came.
        sync_tracked_rows::Echoes echoes = sync_upload_receipts::settleUpload(ex, answer, request.receipt ? request.receipt->seq : 0);
        echoes.account = job.account;
        // Before the states are ordered: a date beyond the exchange's is this clock's error.
        if (job.when)
            applied.bounded.cardStates = device_clock::boundCardStates(ex, *job.when);
        // Before the answer is written: which of this device's copies stay over the account's,
        // the merged rows' values here, and the rows that move away from an id the account gave
        // another row.
        const sync_tracked_rows::Withheld withheld = withheldRows(request);
        sync_id_claims::disownOverwritten(ex, answer, &echoes);
        sync_id_claims::settleUnconfirmed(ex, answer, withheld, echoes);
        sync_row_versions::recheckWaitingCopies(ex, answer, withheld, request.logLimit, echoes);
        sync_row_versions::keepLaterCourseStates(ex, answer, withheld, echoes);
        sync_merged_stats::settleUnsureStats(ex, answer);
        sync_merged_stats::LocalChanges changes = sync_merged_stats::mergedChanges(ex, answer, withheld, request.logLimit);
        applied.moved = sync_row_moves::moveCollidingRows(ex, answer, &echoes);
        if (job.when)
            applied.bounded.dates = device_clock::boundMergedDates(*job.when, answer, changes);
        // The answer's rows, but this device's own coming back and the receipts; then the new
        // date and the change log.
        applied.received = applySyncAnswer(ex, answer, request.logLimit, applyStart, job.progress,
                                           [&echoes](const QString &table, const QString &key, const SyncAnswerRow &row) {
                                               return sync_tracked_rows::isReceiptRow(table, row) || echoes.isEcho(table, key, row);
                                           });
        finishSync(ex, answer, job.date, request, applyStart);
        // After: what the account holds now, the merged values, what waits for the next exchange.
        const std::vector<sync_known_keys::Exchanged> tracked = trackedTables(request);
        sync_known_keys::rememberExchanged(ex, answer, tracked, request.logLimit, changes, echoes);
        if (request.everyRow)
            sync_known_keys::settleUnsureKeys(ex, tracked);
        sync_merged_stats::writeMergedValues(ex, answer, changes);
        sync_merged_stats::foldUnseenStats(ex);
        sync_row_versions::recordHeldRows(ex);
        sync_known_keys::keepKeysFor(ex, job.account);
        applied.sums = sync_merged_stats::writeSums(ex, answer, request.shares, job.account, request.everyRow);
        keepConsistencyFlag(ex, answer, job.actOnFlags);
    });
    return applied;
}

// The result of an exchange that was applied.
SyncResult succeeded(SyncResult result, const AppliedAnswer &applied, const QString &date)
{
    result.received = applied.received;
    result.moved = applied.moved;
    // Sums the account holds otherwise go with the exchange that follows.
    result.heldBack += applied.sums;
    logInfo(kSyncTag, QStringLiteral("syncNow : OK — %1 envoyée(s), %2 reçue(s), syncDate=%3").arg(result.sent).arg(result.received).arg(date));
    result.ok = true;
    result.code = sync_codes::ok;
    result.message = QStringLiteral("Data synchronized successfully. (%1 new/modified element saved, %2 updated)")
                         .arg(result.sent)
                         .arg(result.received);
    return result;
}

} // namespace

QCoro::Task<SyncResult> SyncEngine::syncNow(SyncInfo info)
{
    const bool first = _firstSync;
    const std::shared_ptr<SyncSnapshot> snapshot = co_await readRequestRows(_db, first, _holdBack, _onlyNew, _keptOwn);
    info.lastSyncDate = snapshot->hasLastSync ? syncJsonOf(snapshot->lastSync) : SyncJson();
    // Build: encoded off the UI thread.
    const std::shared_ptr<const SyncRequest> request =
        co_await runOffThread([snapshot, infoJson = info.toJson()] { return buildSyncRequest(*snapshot, infoJson); });
    co_await writeDownUpload(_db, request);
    SyncResult result = requestResult(*request, first);

    std::optional<SyncTransportAnswer> answer = co_await sendRequest(_transport, request, result);
    if (!answer)
        co_return result;
    // The text goes with the check: nothing holds it once the answer is decoded.
    const std::optional<CheckedAnswer> checked = co_await checkAnswer(std::move(*answer), result);
    if (!checked)
        co_return result;

    // This device's clock against the exchange's date (see device_clock.h).
    const std::optional<device_clock::ExchangeTime> when = device_clock::exchangeTime(checked->decoded->head, Clock::instance().nowMs());
    const ApplyJob job{checked->decoded, request, checked->date, when, _onProgress, _account, _actOnFlags};
    std::function<AppliedAnswer(StatementExecutor &)> apply = [job](StatementExecutor &ex) { return applyAnswer(ex, job); };
    const AppliedAnswer applied = co_await _db->connection()->run(0, std::move(apply));

    if (when && (when->off() || applied.bounded.any()) && !std::exchange(_clockTold, true))
        logWarn(kSyncTag, device_clock::logLine(*when, applied.bounded));
    _firstSync = false;
    co_return succeeded(std::move(result), applied, checked->date);
}

QCoro::Task<SyncResult> SyncEngine::syncWithConsistency(SyncInfo info)
{
    const auto flagged = [](const SyncResult &r) { return r.serverShouldSendAllData() || r.clientShouldSendAllData(); };
    // The first exchange holds back the rows the account has not seen and the merged rows: the
    // answer settles their ids and values, and a later exchange sends them.
    _holdBack = true;
    _actOnFlags = true;
    bool hadUserCards = false;
    qint64 sent = 0;
    qint64 received = 0;
    std::vector<std::shared_ptr<const SyncAnswer>> answers;
    const auto count = [&](const SyncResult &r) {
        hadUserCards = hadUserCards || r.receivedUserCards();
        sent += r.sent;
        received += r.received;
        if (r.ok && r.answer)
            answers.push_back(r.answer);
    };
    SyncResult result = co_await syncNow(info);
    count(result);
    // Rows moved to a free id: another exchange first checks that no other device gave that id
    // meanwhile.
    for (int check = 0; result.ok && result.moved > 0 && !flagged(result) && check < 3; ++check) {
        logInfo(kSyncTag, QStringLiteral("syncWithConsistency : %1 ligne(s) déplacée(s), nouvelle vérification des ids").arg(result.moved));
        result = co_await syncNow(info);
        count(result);
    }
    _holdBack = false;
    bool followUp = result.ok && result.heldBack > 0;
    int n = 0;
    while (result.ok) {
        const bool server = result.serverShouldSendAllData();
        const bool client = result.clientShouldSendAllData();
        if (server || client) {
            // The answer that raised the flag is acted on, also when rows were held back: the
            // exchange that follows sends them.
            if (n == 3)
                break;
            if (server)
                co_await setSyncDate(QStringLiteral("1"));
            else
                co_await prepareFullBackup();
            ++n;
            logInfo(kSyncTag, QStringLiteral("syncWithConsistency : flag d'incohérence → re-sync #%1 (serverShouldSendAllData=%2, "
                                             "clientShouldSendAllData=%3)")
                                  .arg(n)
                                  .arg(syncBool(server), syncBool(client)));
        } else if (followUp) {
            logInfo(kSyncTag, QStringLiteral("syncWithConsistency : %1 ligne(s) de cet appareil retenue(s), envoyée(s) maintenant").arg(result.heldBack));
        } else {
            break;
        }
        followUp = false;
        _actOnFlags = n < 3;
        result = co_await syncNow(info);
        count(result);
    }
    if (n == 3 && flagged(result))
        logWarn(kSyncTag, QStringLiteral("syncWithConsistency : flag d'incohérence encore présent après 3 re-sync(s) — arrêt "
                                         "défensif (serveur incohérent ?)"));
    if (result.ok) {
        // The run's figures: every exchange it made, and every row their answers brought.
        if (answers.size() > 1 && result.answer)
            result.answer = combinedSyncAnswer(*result.answer, answers);
        result.sent = sent;
        result.received = received;
        result.message = QStringLiteral("Data synchronized successfully. (%1 new/modified element saved, %2 updated)").arg(sent).arg(received);
    }
    result.receivedUserCardsFlag = hadUserCards;
    co_return result;
}

QCoro::Task<SyncResult> runSync(std::shared_ptr<SqlDatabase> database, std::optional<QString> authenticationMethod,
                                QString email, QString password, qint64 timeoutMs, QUrl url, bool isAccountSwitch,
                                SyncInfo info, SyncProgressCallback onProgress)
{
    const QString account = email;
    SyncTransportOptions options;
    options.authenticationMethod = std::move(authenticationMethod);
    options.email = std::move(email);
    options.onProgress = onProgress;
    options.password = std::move(password);
    options.timeoutMs = timeoutMs;
    options.url = std::move(url);
    SyncEngine engine(std::move(database), httpSyncTransport(std::move(options)), std::move(onProgress));
    engine.setAccount(account);
    co_await engine.initSync();
    if (isAccountSwitch) {
        co_await engine.setFirstSync();
        co_await engine.forgetKnownKeys();
    }
    co_return co_await engine.syncWithConsistency(std::move(info));
}

} // namespace tolva
