/*
 * Copies the learner tables of an old per-course SQLite file into the course database and reports
 * what was copied, lost or converted. importLegacyTolvaDb uses canImportInto to decide between a
 * plain copy and a merge, and attaches the file as schema "legacy". In one transaction it then
 * runs copyLegacyTable for each table in legacyCopiedTables, and after that
 * materializeUserCardsWith turns the user_card columns of the language pair into card rows. The
 * file is detached whether the transaction succeeded or not. copyLegacyTable matches columns by
 * name, converts schema booleans and fills NOT NULL numbers with 0, and counts each adjustment in
 * the shared LegacyImportReport. probeLegacySync attaches a file separately as "probe", only to
 * read its synchronisation value.
 */
#include "features/legacy_import/legacy_tolvadb_importer.h"

#include "core/boundary_warning.h"
#include "features/course_database/schema.h"
#include "features/legacy_import/legacy_card_text.h"
#include "core/errors.h"
#include "core/log.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolva {

// Sums the refused rows of all tables; e.g. {card_stat: 2, stat: 1} gives 3.
int LegacyImportReport::rowsSkipped() const
{
    int total = 0;
    for (const auto &[k, v] : skippedRows)
        total += v;
    return total;
}

// e.g. [("stat", 2), ("user_card", 5)] gives "{stat: 2, user_card: 5}"; an empty map gives "{}".
QString LegacyImportReport::mapText(const std::vector<std::pair<QString, int>> &map)
{
    QStringList parts;
    for (const auto &[k, v] : map)
        parts.append(k + QStringLiteral(": ") + QString::number(v));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Always starts with the copied counts, e.g. "card_stat 10, stat 4", then adds each non-empty
// section, joined with " ; "; when nothing was copied the first part is an empty string.
QString LegacyImportReport::text() const
{
    QStringList copied;
    for (const auto &[table, rows] : copiedRows)
        copied.append(table + QLatin1Char(' ') + QString::number(rows));
    QStringList parts{copied.join(QStringLiteral(", "))};
    if (!normalisedValues.empty())
        parts.append(QStringLiteral("normalisées ") + mapText(normalisedValues));
    if (!skippedRows.empty())
        parts.append(QStringLiteral("lignes ignorées ") + mapText(skippedRows));
    if (!missingColumns.empty())
        parts.append(QStringLiteral("colonnes absentes ") + mapText(missingColumns));
    return parts.join(QStringLiteral(" ; "));
}

namespace {

// Names read from an old file go into statements only as quoted identifiers.
QString legacySqlIdentifier(const QString &name)
{
    // Doubling each embedded quote keeps a name such as a"b as a single identifier ("a""b"), so
    // the name cannot close the quoting early.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Column codes of the old files are language codes: two lower-case letters.
bool isLegacyColumnCode(const QString &code)
{
    // Anchored, so "cnx", "c" and "CN" all fail; this check is what allows the codes to be pasted
    // into SQL as column names.
    static const QRegularExpression twoLetters(QStringLiteral("^[a-z]{2}$"));
    return twoLetters.match(code).hasMatch();
}

// The tables copied from an old file, in copy order.
const QStringList &legacyCopiedTables()
{
    static const QStringList tables{QStringLiteral("card_stat"),     QStringLiteral("stat"),
                                    QStringLiteral("user_card"),     QStringLiteral("user_category"),
                                    QStringLiteral("variable"),      QStringLiteral("user_variable"),
                                    QStringLiteral("new_elem"),      QStringLiteral("sync_info")};
    return tables;
}

// Boolean columns of the current schema are the integer columns constrained to 0 and 1.
bool isSchemaBooleanColumn(const QString &table, const QString &column)
{
    for (const TableInfo *info : schema::allTables()) {
        if (info->name() != table)
            continue;
        const ColumnInfo *c = info->column(column);
        // Compares the column's constraint with the exact text the schema declares, e.g. CHECK
        // ("x" IN (0, 1)) for a column x; any other wording, an unknown table or a missing column
        // counts as not boolean.
        return c && c->constraint == QStringLiteral("CHECK (\"%1\" IN (0, 1))").arg(column);
    }
    return false;
}

const TableInfo *schemaTable(const QString &table)
{
    for (const TableInfo *info : schema::allTables())
        if (info->name() == table)
            return info;
    return nullptr;
}

// NOT NULL numbers that are neither a key nor a boolean: an old file may leave them NULL or lack
// them (an older layout), and the row would then be refused. They are filled with 0, as the
// booleans are.
bool isFilledNumberColumn(const TableInfo &info, const ColumnInfo &c)
{
    // Keys are excluded both through primaryKey() and through an inline PRIMARY KEY constraint:
    // filled with 0, they would give every such row the same key, and INSERT OR IGNORE would keep
    // only one of them.
    return !c.nullable && (c.sqlType == QLatin1String("INTEGER") || c.sqlType == QLatin1String("REAL")) &&
           c.name != info.primaryKey() && !c.constraint.contains(QLatin1String("PRIMARY KEY")) &&
           !isSchemaBooleanColumn(info.name(), c.name);
}

std::optional<bool> schemaColumnNullable(const QString &table, const QString &column)
{
    for (const TableInfo *info : schema::allTables())
        if (info->name() == table)
            if (const ColumnInfo *c = info->column(column))
                return c->nullable;
    return std::nullopt;
}

// Old files hold booleans as numbers, text or NULL; e.g. 2 gives 1, 0.0 gives 0, ' False ' gives
// 0, 'yes' gives 1, and NULL or 'undefined' gives the fallback. The fallback is NULL for a
// nullable column and 0 otherwise, so a NOT NULL column never receives NULL.
QString legacyBooleanExpression(const QString &q, bool nullable)
{
    const QString d = nullable ? QStringLiteral("NULL") : QStringLiteral("0");
    return QStringLiteral("CASE WHEN typeof(%1) IN ('integer', 'real') THEN (%1 <> 0) WHEN %1 IS NULL OR lower(trim(%1)) IN "
                          "('null', 'undefined', '') THEN %2 WHEN lower(trim(%1)) IN ('false', 'f') THEN 0 ELSE 1 END")
        .arg(q, d);
}

// Keeps the report maps in first-met order: the value of an existing key is replaced, not added
// to, and a new key is appended.
void putReportEntry(std::vector<std::pair<QString, int>> &map, const QString &key, int value)
{
    for (auto &[k, v] : map) {
        if (k == key) {
            v = value;
            return;
        }
    }
    map.emplace_back(key, value);
}

qint64 legacyCountOf(const SqlRows &rows)
{
    // Reads the first column of the first row as an integer, and 0 when the query returned no
    // rows.
    return rows.empty() ? 0 : rows.front().at(0).integer();
}

template <class Runner>
QCoro::Task<QStringList> legacyTableColumns(Runner *runner, QString schemaName, QString table)
{
    // Both names are ours: "legacy" or "main", and a table of the copied list.
    const SqlRows rows = co_await runner->customSelect(QStringLiteral("PRAGMA %1.table_info(\"%2\")").arg(schemaName, table));
    QStringList names;
    for (const auto &row : rows)
        names.append(row.textValue(QStringLiteral("name")));
    co_return names;
}

template <class Runner>
QCoro::Task<void> materializeUserCardsWith(Runner *runner, QString L, QString T)
{
    // The statement below names the pair's columns directly, so each of them must exist in the
    // course database's user_card.
    const QStringList columns = co_await legacyTableColumns(runner, QStringLiteral("main"), QStringLiteral("user_card"));
    QStringList missing;
    for (const QString &c : {L, QStringLiteral("txt_") + L, T, QStringLiteral("txt_") + T})
        if ((!columns.contains(c) || !isLegacyColumnCode(c.startsWith(QLatin1String("txt_")) ? c.mid(4) : c)) && !missing.contains(c))
            missing.append(c);
    // e.g. L = "cn" and T = "jp" need cn, txt_cn, jp and txt_jp; if txt_jp is absent, the sorted
    // missing names are reported as a boundary warning and no card is written.
    if (!missing.isEmpty()) {
        std::sort(missing.begin(), missing.end());
        reportBoundaryWarning(QStringLiteral("import"), QStringLiteral("user_card_columns_missing: ") + missing.join(QStringLiteral(", ")),
                              QStringLiteral("materializeUserCards"));
        co_return;
    }
    // L and T are two-letter codes that name columns of user_card.
    const QString sql =
        QStringLiteral("INSERT OR REPLACE INTO card (id, card_stat_id, original, txt_original, translation, txt_translation, "
                       "typeCard, usage, genre, image, licence, sound, linked_card, tags, category, level, flags) SELECT new.id, "
                       "new.card_stat_id, new.\"%1\", new.\"txt_%1\", new.\"%2\", new.\"txt_%2\", new.typeCard, new.usage, new.genre, "
                       "new.image, new.licence, new.sound, new.id, new.tags, new.category, new.level, old.flags FROM (SELECT * FROM "
                       "user_card WHERE \"%1\" IS NOT NULL) AS new LEFT JOIN (SELECT id, flags FROM card) AS old ON new.id = old.id")
            .arg(L, T);
    // Takes only user cards that have text in the learning column. The left join keeps the flags
    // of an existing card with the same id (NULL for a new card). INSERT OR REPLACE overwrites
    // every other column, and linked_card is set to the card's own id.
    co_await runner->customStatement(sql);
    // Every start comes here: only the rows just written can lack their link (the rest of the
    // course keeps its own), and the relink writes (and announces the cards as changed) only
    // when one does.
    if (!(co_await runner->customSelect(schema::kUnlinkedUserCardStatement)).empty())
        co_await runner->customStatement(schema::kRelinkUserCardsStatement);

    // Second pass over the cards that match the schema's percent-text condition: each of the four
    // text fields goes through cleanLegacyCardField, and NULL fields stay NULL.
    const SqlRows rows = co_await runner->customSelect(
        QStringLiteral("SELECT id, original, txt_original, translation, txt_translation FROM card WHERE ") + schema::kPercentTextCondition);
    Batch batch;
    for (const auto &row : rows) {
        bool changed = false;
        SqlArgs args;
        for (const char *column : {"original", "txt_original", "translation", "txt_translation"}) {
            const auto text = row.optText(QString::fromLatin1(column));
            if (!text) {
                args.emplace_back();
                continue;
            }
            const QString cleaned = cleanLegacyCardField(*text);
            changed = changed || cleaned != *text;
            args.emplace_back(cleaned);
        }
        // A row is updated only when at least one field changed, so when nothing needs cleaning
        // the batch stays empty and is not run.
        if (!changed)
            continue;
        // The id goes last to match the fifth placeholder of the UPDATE.
        args.emplace_back(row.intValue(QStringLiteral("id")));
        batch.customStatement(
            QStringLiteral("UPDATE card SET original = ?, txt_original = ?, translation = ?, txt_translation = ? WHERE id = ?"),
            std::move(args));
    }
    if (!batch.isEmpty()) {
        co_await runner->batch(std::move(batch));
    }
}

// `merge`: the course database already holds rows (an earlier import that lost some, and what
// the learner did since): only the rows it lacks are added, nothing is replaced.
QCoro::Task<void> copyLegacyTable(Transaction *tx, QString table, LegacyImportReport *report, bool merge)
{
    // A table absent from the old file yields no columns and is recorded as 0 copied rows, not as
    // an error.
    const QStringList oldColumns = co_await legacyTableColumns(tx, QStringLiteral("legacy"), table);
    if (oldColumns.isEmpty()) {
        putReportEntry(report->copiedRows, table, 0);
        co_return;
    }
    const QStringList newColumns = co_await legacyTableColumns(tx, QStringLiteral("main"), table);
    // Only columns present in both databases are copied; columns found only in the old file are
    // counted below as lost.
    QStringList common;
    for (const QString &c : oldColumns)
        if (newColumns.contains(c))
            common.append(c);
    if (common.isEmpty()) {
        putReportEntry(report->copiedRows, table, 0);
        co_return;
    }
    const QString qt = legacySqlIdentifier(table);

    for (const QString &c : oldColumns) {
        if (newColumns.contains(c))
            continue;
        const QString qc = legacySqlIdentifier(c);
        // Counts the old rows that hold a non-NULL, non-empty value in a dropped column and
        // records them as "table.column" in missingColumns; a column that is empty in every row is
        // not reported.
        const int lost = int(legacyCountOf(co_await tx->customSelect(
            QStringLiteral("SELECT COUNT(*) AS c FROM legacy.%1 WHERE %2 IS NOT NULL AND %2 <> ''").arg(qt, qc))));
        if (lost > 0)
            putReportEntry(report->missingColumns, table + QLatin1Char('.') + c, lost);
    }

    QStringList columnList;
    QStringList expressions;
    for (const QString &c : common) {
        const QString qc = legacySqlIdentifier(c);
        columnList.append(qc);
        if (!isSchemaBooleanColumn(table, c)) {
            expressions.append(qc);
            continue;
        }
        // Counts only the rows whose boolean is stored as text or blob; numeric values such as 2
        // are still converted by the CASE expression but are not counted.
        const int converted = int(legacyCountOf(co_await tx->customSelect(
            QStringLiteral("SELECT COUNT(*) AS c FROM legacy.%1 WHERE typeof(%2) NOT IN ('integer', 'real', 'null')").arg(qt, qc))));
        if (converted > 0)
            putReportEntry(report->normalisedValues, table + QLatin1Char('.') + c, converted);
        // When the column's nullability is unknown it is treated as nullable, so the fallback
        // value is NULL.
        expressions.append(legacyBooleanExpression(qc, schemaColumnNullable(table, c).value_or(true)));
    }
    // columnList and expressions are built in the order of common, so a column's index in common
    // is also its index in expressions. A common column becomes coalesce(column, 0) and only its
    // NULL rows are counted. A column the old file lacks is appended with the constant 0, and
    // every old row is counted as filled.
    if (const TableInfo *info = schemaTable(table)) {
        for (const ColumnInfo &c : info->columns()) {
            if (!isFilledNumberColumn(*info, c) || !newColumns.contains(c.name))
                continue;
            const QString qc = legacySqlIdentifier(c.name);
            const qsizetype at = common.indexOf(c.name);
            const int filled = int(legacyCountOf(co_await tx->customSelect(at >= 0 ? QStringLiteral("SELECT COUNT(*) AS c FROM legacy.%1 WHERE %2 IS NULL").arg(qt, qc)
                                                                                   : QStringLiteral("SELECT COUNT(*) AS c FROM legacy.%1").arg(qt))));
            if (filled > 0)
                putReportEntry(report->normalisedValues, table + QLatin1Char('.') + c.name, filled);
            if (at >= 0) {
                expressions[at] = QStringLiteral("coalesce(%1, 0)").arg(qc);
            } else {
                columnList.append(qc);
                expressions.append(QStringLiteral("0"));
            }
        }
    }

    const QString columns = columnList.join(QStringLiteral(", ")), values = expressions.join(QStringLiteral(", "));
    // Taken before the delete and compared with the count after the insert; e.g. 10 old rows of
    // which INSERT OR IGNORE refuses 2 on a constraint gives 8 copied and 2 skipped.
    const int oldCount = int(legacyCountOf(co_await tx->customSelect(QStringLiteral("SELECT COUNT(*) AS c FROM legacy.%1").arg(qt))));
    if (!merge) {
        // The table is emptied first, so its row count after the insert is exactly the number of
        // rows copied.
        co_await tx->customStatement(QStringLiteral("DELETE FROM main.%1").arg(qt));
        co_await tx->customStatement(QStringLiteral("INSERT OR IGNORE INTO main.%1 (%2) SELECT %3 FROM legacy.%1").arg(qt, columns, values));
        const int newCount = int(legacyCountOf(co_await tx->customSelect(QStringLiteral("SELECT COUNT(*) AS c FROM main.%1").arg(qt))));
        putReportEntry(report->copiedRows, table, newCount);
        if (oldCount - newCount > 0)
            putReportEntry(report->skippedRows, table, oldCount - newCount);
        co_return;
    }

    // A row is present when its key is (the learner's row wins), or, in a table without a key,
    // when an equal row is.
    auto readingKey = tx->customSelect(QStringLiteral("PRAGMA main.table_info(%1)").arg(qt));
    // Columns with pk > 0 are key columns, and only those that were copied take part in the match.
    // They are compared with IS, so NULL keys match each other; e.g. key id gives m."id" IS
    // l."id".
    QStringList keyMatch;
    for (const auto &row : co_await std::move(readingKey)) {
        const QString name = row.textValue(QStringLiteral("name"));
        if (row.intValue(QStringLiteral("pk")) > 0 && common.contains(name))
            keyMatch.append(QStringLiteral("m.%1 IS l.%1").arg(legacySqlIdentifier(name)));
    }
    const int before = int(legacyCountOf(co_await tx->customSelect(QStringLiteral("SELECT COUNT(*) AS c FROM main.%1").arg(qt))));
    // Without a usable key, EXCEPT compares whole rows of converted values with main's rows, so an
    // old row is added only when it differs from every existing row in some copied column.
    const QString absent = keyMatch.isEmpty()
                               ? QStringLiteral("SELECT %2 FROM legacy.%1 EXCEPT SELECT %3 FROM main.%1").arg(qt, values, columns)
                               : QStringLiteral("SELECT %2 FROM legacy.%1 AS l WHERE NOT EXISTS (SELECT 1 FROM main.%1 AS m WHERE %3)")
                                     .arg(qt, values, keyMatch.join(QStringLiteral(" AND ")));
    co_await tx->customStatement(QStringLiteral("INSERT OR IGNORE INTO main.%1 (%2) %3").arg(qt, columns, absent));
    // The rows added are the growth of the table, measured against the count taken before the
    // insert.
    const int added = int(legacyCountOf(co_await tx->customSelect(QStringLiteral("SELECT COUNT(*) AS c FROM main.%1").arg(qt)))) - before;
    putReportEntry(report->copiedRows, table, added);
    // Running the same absent query again after the insert counts the old rows that still have no
    // match, i.e. the rows INSERT OR IGNORE refused, and reports them as skipped.
    const int left = int(legacyCountOf(co_await tx->customSelect(QStringLiteral("SELECT COUNT(*) AS c FROM (%1)").arg(absent))));
    if (left > 0)
        putReportEntry(report->skippedRows, table, left);
}

// A failed detach is only logged, so it neither hides an import error nor fails an import that
// succeeded.
QCoro::Task<void> detachLegacyDatabase(AppDatabasePtr db, QString schemaName)
{
    std::exception_ptr error;
    try {
        co_await db->customStatement(QStringLiteral("DETACH DATABASE ") + schemaName);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        logWarn(QStringLiteral("import"), QStringLiteral("DETACH du tolvaDB legacy échoué : ") + describeError(error).text);
}

// Accepts last_sync as an integer, a real, or text that parses as a number after trimming, e.g. "
// 1.5 " gives 1.5; NULL and unparsable text give none.
std::optional<double> legacySyncNumber(const SqlValue &value)
{
    if (value.isInteger())
        return double(value.integer());
    if (value.isReal())
        return value.real();
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const double parsed = value.toOptionalText().value_or(QString()).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(parsed) : std::nullopt;
}

} // namespace

// The result stays unreadable when the attach or any query throws; the probe schema is detached
// only when the attach succeeded.
QCoro::Task<LegacySyncProbe> probeLegacySync(AppDatabasePtr db, QString file)
{
    bool attached = false;
    LegacySyncProbe result = LegacySyncUnreadable{};
    try {
        co_await db->customStatement(QStringLiteral("ATTACH DATABASE ? AS probe"), file);
        attached = true;
        // A file without a sync_info table is treated as never synchronised.
        if (legacyCountOf(co_await db->customSelect(
            QStringLiteral("SELECT COUNT(*) AS c FROM probe.sqlite_master WHERE type = 'table' AND name = 'sync_info'"))) == 0) {
            result = LegacySyncDate{};
        } else {
            const SqlRows rows = co_await db->customSelect(QStringLiteral("SELECT MAX(last_sync) AS s FROM probe.sync_info"));
            const auto value = rows.empty() ? std::nullopt : legacySyncNumber(rows.front().at(0));
            // The values 1 and -1 are read as a pending synchronisation; no value or 0 means never
            // synchronised, and any other number is kept as the last-sync value.
            if (value == 1.0 || value == -1.0)
                result = LegacySyncPending{};
            else if (!value || *value == 0.0)
                result = LegacySyncDate{};
            else
                result = LegacySyncDate{value};
        }
    } catch (...) {
        result = LegacySyncUnreadable{};
    }
    if (attached) {
        co_await detachLegacyDatabase(db, QStringLiteral("probe"));
    }
    co_return result;
}

QCoro::Task<bool> canImportInto(AppDatabasePtr db)
{
    // The database counts as empty only with no card_stat rows, no user_card row other than id
    // 90000000, and no non-zero last_sync.
    if (legacyCountOf(co_await db->customSelect(QStringLiteral("SELECT COUNT(*) FROM card_stat"))) != 0)
        co_return false;
    if (legacyCountOf(co_await db->customSelect(QStringLiteral("SELECT COUNT(*) FROM user_card WHERE id <> 90000000"))) != 0)
        co_return false;
    // A database without a sync_info table was never synchronised, so this check alone cannot make
    // it non-empty.
    if ((co_await db->customSelect(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sync_info'"))).empty())
        co_return true;
    co_return legacyCountOf(co_await db->customSelect(QStringLiteral("SELECT COUNT(*) AS c FROM sync_info WHERE last_sync IS NOT NULL AND last_sync <> 0"))) == 0;
}

QCoro::Task<LegacyImportReport> importLegacyTolvaDb(AppDatabasePtr db, QString learning, QString file, QString translation,
                                                    LegacyImportMode mode)
{
    // Checked before anything is attached, because the codes are later pasted into SQL as column
    // names.
    if (!isLegacyColumnCode(learning) || !isLegacyColumnCode(translation))
        throw ArgumentError(QStringLiteral("codes de langue invalides : ") + learning + QStringLiteral(", ") + translation);
    // A filled database in intoEmpty mode gets the empty report, whose didImport() is false, and
    // the file is never attached.
    const bool merge = !co_await canImportInto(db);
    if (merge && mode != LegacyImportMode::mergeIntoFilled)
        co_return LegacyImportReport{};

    // The attach is outside the try: if it throws, there is nothing to detach and the error goes
    // to the caller.
    co_await db->customStatement(QStringLiteral("ATTACH DATABASE ? AS legacy"), file);

    LegacyImportReport report;
    std::exception_ptr failure;
    try {
        auto copying = db->transaction([&report, learning, translation, merge](Transaction &tx) -> QCoro::Task<void> {
            // Created when missing so that copying these two tables always has a target table.
            co_await tx.customStatement(
                QStringLiteral("CREATE TABLE IF NOT EXISTS new_elem (table_name TEXT NOT NULL, id TEXT NOT NULL)"));
            co_await tx.customStatement(QStringLiteral("CREATE TABLE IF NOT EXISTS sync_info (last_sync TIMESTAMP)"));
            for (const QString &table : legacyCopiedTables()) {
                // The database's own synchronisation state stands.
                if (merge && table == QLatin1String("sync_info"))
                    continue;
                co_await copyLegacyTable(&tx, table, &report, merge);
            }
            // Runs inside the same transaction, so on failure the card rows roll back together
            // with the copied tables.
            co_await materializeUserCardsWith(&tx, learning, translation);
            co_await tx.customStatement(schema::kRelinkCardStatsStatement);
        });
        co_await std::move(copying);
    } catch (...) {
        // The exception is kept instead of being rethrown at once, so the detach below runs on
        // both success and failure before the error goes on to the caller.
        failure = std::current_exception();
    }
    co_await detachLegacyDatabase(db, QStringLiteral("legacy"));
    if (failure)
        std::rethrow_exception(failure);
    co_return report;
}

QCoro::Task<void> materializeUserCards(AppDatabasePtr db, QString learning, QString translation)
{
    // The same conversion, run directly on the database rather than inside an import transaction.
    co_await materializeUserCardsWith(db.get(), learning, translation);
}

} // namespace tolva
