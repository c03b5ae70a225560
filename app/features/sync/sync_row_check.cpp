#include "features/sync/sync_row_check.h"

#include "features/course_database/schema.h"
#include "core/log.h"
#include "features/cards/own_ids.h"
#include "features/sync/sync_answer_rows.h"
#include "features/sync/sync_numbers.h"
#include "features/sync/sync_wire.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace tolva::sync_row_check {

namespace {

using Json = nlohmann::ordered_json;

const QString kTag = QStringLiteral("sync");
// Refusals logged one by one before a count says the rest.
constexpr int kLoggedRefusals = 20;
// The dates a clock can read (the widest range of a JavaScript date, in ms): a moment beyond
// them is no date, and turning it into one overflows.
constexpr double kLatestMs = 8.64e15;

// Columns that hold a moment: statistics' dates (ms), a card state's times (seconds).
struct Moment {
    const char *table;
    const char *column;
    double perMs;
};
constexpr Moment kMoments[] = {{"stat", "date", 1.0},
                               {"card_stat", "firstViewTime", 1000.0},
                               {"card_stat", "due", 1000.0},
                               {"card_stat", "previousDue", 1000.0}};
// Variables whose value is a moment (ms) or a total: merged as numbers on every device.
const QStringList kMomentVariables = {QStringLiteral("FirstRunTime"), QStringLiteral("lastReviewDate")};
const QStringList kTotalVariables = {QStringLiteral("TotalAppTime"), QStringLiteral("TotalAppUsages")};

// A synchronised table's columns by lower-case name (SQLite's names ignore case), made once.
struct Columns {
    const TableInfo *table = nullptr;
    QHash<QString, const ColumnInfo *> byLower;
};

const Columns *columnsOf(const QString &table)
{
    static const std::vector<Columns> all = [] {
        std::vector<Columns> out;
        for (const TableInfo *t : {&schema::cardStats(), &schema::stats(), &schema::userCards(), &schema::userCategories(),
                                   &schema::variables(), &schema::userVariables()}) {
            Columns c{t, {}};
            for (const ColumnInfo &column : t->columns())
                c.byLower.insert(column.name.toLower(), &column);
            out.push_back(std::move(c));
        }
        return out;
    }();
    for (const Columns &c : all) {
        if (c.table->name() == table)
            return &c;
    }
    return nullptr;
}

const char *keyOf(const QString &table)
{
    for (const SyncTable &t : kSyncTables) {
        if (table == QLatin1String(t.name))
            return t.key;
    }
    return nullptr;
}

bool hasNul(const Json &v)
{
    return v.is_string() && v.get_ref<const std::string &>().find('\0') != std::string::npos;
}

// A value as SQLite's numeric affinity would take it: numbers, booleans, and texts that read as
// a finite number (blanks around allowed).
std::optional<double> numberOf(const Json &v)
{
    if (v.is_boolean())
        return v.get<bool>() ? 1.0 : 0.0;
    return syncNumber(&v);
}

// A row id as the database holds it: a whole number in a device's range.
std::optional<QString> idFault(const Json &v)
{
    std::optional<qint64> id;
    if (v.is_number_integer()) {
        id = v.get<qint64>();
    } else if (v.is_number_unsigned()) {
        if (v.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
            id = qint64(v.get<quint64>());
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 0x1p63)
            id = qint64(d);
    } else if (v.is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(v.get_ref<const std::string &>()).trimmed().toLongLong(&ok);
        if (ok)
            id = parsed;
    }
    if (!id)
        return QStringLiteral("clé qui n'est pas un entier");
    if (!ownRowIdInRange(*id))
        return QStringLiteral("id hors de la plage d'un appareil (1 à %1)").arg(kMaxOwnRowId);
    return std::nullopt;
}

std::optional<QString> valueFault(const QString &table, const ColumnInfo &column, const Json &v)
{
    const QString &name = column.name;
    if (v.is_null())
        return column.nullable ? std::nullopt : std::optional<QString>(QStringLiteral("NULL dans la colonne NOT NULL ") + name);
    if (v.is_object() || v.is_array() || v.is_binary())
        return QStringLiteral("objet ou liste dans la colonne ") + name;
    if (hasNul(v))
        return QStringLiteral("caractère NUL dans la colonne ") + name;
    // A state row's favourite is read as set or not when the row is new (see insertValue).
    if (table == QLatin1String("card_stat") && name == QLatin1String("favourite"))
        return std::nullopt;
    const bool numeric = column.sqlType == QLatin1String("INTEGER") || column.sqlType == QLatin1String("REAL");
    const std::optional<double> number = numberOf(v);
    if (numeric && !number)
        return QStringLiteral("valeur non numérique dans la colonne ") + name;
    if (column.sqlType == QLatin1String("INTEGER") && v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return QStringLiteral("entier au-delà de 64 bits dans la colonne ") + name;
    // A flag (CHECK ... IN (0, 1)).
    if (column.constraint.contains(QLatin1String("IN (0, 1)")) && number != 0.0 && number != 1.0)
        return QStringLiteral("valeur hors de 0 ou 1 dans la colonne ") + name;
    for (const Moment &m : kMoments) {
        if (table == QLatin1String(m.table) && name == QLatin1String(m.column) && number && (*number < 0 || *number * m.perMs > kLatestMs))
            return QStringLiteral("date impossible dans la colonne ") + name;
    }
    return std::nullopt;
}

// What the rows' meaning asks beyond their columns: figures and moments read as numbers.
std::optional<QString> meaningFault(const QString &table, const Json &row)
{
    const Json *value = syncMember(row, "value");
    if (!value || value->is_null())
        return std::nullopt;
    if (table == QLatin1String("stat") && !numberOf(*value))
        return QStringLiteral("statistique non numérique");
    if (table != QLatin1String("variable"))
        return std::nullopt;
    const Json *name = syncMember(row, "name");
    const QString variable = name && name->is_string() ? QString::fromStdString(name->get_ref<const std::string &>()) : QString();
    const bool moment = kMomentVariables.contains(variable);
    if (!moment && !kTotalVariables.contains(variable))
        return std::nullopt;
    const auto number = numberOf(*value);
    if (!number || value->is_boolean())
        return QStringLiteral("valeur non numérique de ") + variable;
    if (moment && (*number < 0 || *number > kLatestMs))
        return QStringLiteral("date impossible de ") + variable;
    return std::nullopt;
}

QString shortText(const QString &text)
{
    return text.size() <= 40 ? text : text.left(40) + QStringLiteral("…");
}

} // namespace

std::optional<QString> rowFault(const QString &table, const Json &row)
{
    const Columns *columns = columnsOf(table);
    const char *key = keyOf(table);
    if (!columns || !key)
        return std::nullopt;
    const TableInfo *info = columns->table;
    const Json *keyValue = syncMember(row, key);
    if (!keyValue || keyValue->is_null())
        return QStringLiteral("ligne sans clé");
    if (hasNul(*keyValue))
        return QStringLiteral("caractère NUL dans la clé");
    const ColumnInfo *keyColumn = info->column(QString::fromLatin1(key));
    if (keyColumn && keyColumn->sqlType == QLatin1String("INTEGER")) {
        if (auto fault = idFault(*keyValue))
            return fault;
    } else if (!keyValue->is_string() && !keyValue->is_number()) {
        return QStringLiteral("clé qui n'est pas un texte");
    }
    for (const auto &[name, value] : row.items()) {
        // A column the table lacks is never written.
        const ColumnInfo *column = columns->byLower.value(QString::fromStdString(name).toLower());
        if (!column)
            continue;
        if (auto fault = valueFault(table, *column, value))
            return fault;
    }
    return meaningFault(table, row);
}

std::shared_ptr<const SyncAnswer> withoutFaultyRows(std::shared_ptr<SyncAnswer> answer)
{
    if (!answer)
        return answer;
    int refused = 0;
    for (size_t t = 0; t < kSyncTables.size(); ++t) {
        if (!answer->tables[t])
            continue;
        SyncAnswerRows &rows = *answer->tables[t];
        const QString table = QString::fromLatin1(kSyncTables[t].name);
        // Elements that are no object are no rows: every step passes them by (they are not here).
        std::vector<bool> faulty;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Json row = rows.json(i);
            const std::optional<QString> fault = rowFault(table, row);
            if (!fault)
                continue;
            if (faulty.empty())
                faulty.resize(rows.size());
            faulty[i] = true;
            if (++refused <= kLoggedRefusals) {
                const Json *k = syncMember(row, kSyncTables[t].key);
                logWarn(kTag, QStringLiteral("syncNow : ligne refusée (%1 %2=%3) : %4")
                                  .arg(table, QString::fromLatin1(kSyncTables[t].key),
                                       shortText(k ? syncKeyText(*k).value_or(QStringLiteral("null")) : QStringLiteral("absente")), *fault));
            }
        }
        if (!faulty.empty())
            rows.leaveOut(faulty);
    }
    if (refused > kLoggedRefusals)
        logWarn(kTag, QStringLiteral("syncNow : %1 ligne(s) refusée(s) en tout").arg(refused));
    return answer;
}

} // namespace tolva::sync_row_check
