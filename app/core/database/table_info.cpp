/*
 * Builds the CREATE TABLE text of a TableInfo from its column list and works out which columns an
 * insert must supply. Companion collects column values, checking each name against its table, and
 * turns them into a parameterised INSERT in which only quoted identifiers come from the table and
 * every value travels as a ? argument. The order of the set calls fixes the order of the inserted
 * columns.
 */
#include "core/database/table_info.h"

#include "core/errors.h"

#include <algorithm>

namespace tolva {

namespace {

QString quoted(const QString &name)
{
    // Double quotes make the name an SQL identifier, so a column whose name is a keyword still
    // works.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

TableInfo::TableInfo(QString name, std::vector<ColumnInfo> columns, QString primaryKey)
    : _name(std::move(name))
    , _columns(std::move(columns))
    , _primaryKey(std::move(primaryKey))
{
}

const ColumnInfo *TableInfo::column(const QString &name) const
{
    // Exact, case-sensitive match; the first column of that name, or nullptr when there is none.
    auto it = std::find_if(_columns.begin(), _columns.end(), [&](const ColumnInfo &c) { return c.name == name; });
    return it == _columns.end() ? nullptr : &*it;
}

QString TableInfo::createStatement() const
{
    QStringList defs;
    for (const auto &c : _columns) {
        // For example {"level", "INTEGER", false, ""} gives "\"level\" INTEGER NOT NULL".
        QString def = quoted(c.name) + QLatin1Char(' ') + c.sqlType + (c.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
        if (!c.constraint.isEmpty())
            def += QLatin1Char(' ') + c.constraint;
        defs.append(def);
    }
    // IF NOT EXISTS makes the statement do nothing on a file that already has the table, even when
    // its columns differ.
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(_name) + QStringLiteral(" (") + defs.join(QStringLiteral(", "));
    // A table-level key follows the columns, as `, PRIMARY KEY ("id")`.
    if (!_primaryKey.isEmpty())
        sql += QStringLiteral(", PRIMARY KEY (") + quoted(_primaryKey) + QLatin1Char(')');
    return sql + QStringLiteral(");");
}

QStringList TableInfo::requiredForInsert() const
{
    QStringList required;
    for (const auto &c : _columns) {
        // A nullable column and an AUTOINCREMENT column are never required.
        if (c.nullable || c.constraint.contains(QStringLiteral("AUTOINCREMENT")))
            continue;
        // An INTEGER primary key is the rowid: SQLite assigns it.
        if (c.name == _primaryKey && c.sqlType == QStringLiteral("INTEGER"))
            continue;
        // A default written in the constraint is not looked at, so such a NOT NULL column is still
        // required.
        required.append(c.name);
    }
    return required;
}

Companion &Companion::set(const QString &column, SqlValue value)
{
    // An unknown column throws before anything is stored, leaving the value set unchanged.
    if (!_table->column(column))
        throw ArgumentError(QStringLiteral("colonne inconnue %1.%2").arg(_table->name(), column));
    auto it = std::find_if(_values.begin(), _values.end(), [&](const auto &p) { return p.first == column; });
    // Setting a column again keeps its first position and takes the last value.
    if (it != _values.end())
        it->second = std::move(value);
    else
        _values.emplace_back(column, std::move(value));
    return *this;
}

std::pair<QString, SqlArgs> Companion::insertStatement(InsertMode mode) const
{
    for (const auto &required : _table->requiredForInsert()) {
        auto it = std::find_if(_values.begin(), _values.end(), [&](const auto &p) { return p.first == required; });
        // A required column that is present but NULL counts as missing.
        if (it == _values.end() || it->second.isNull())
            throw ArgumentError(QStringLiteral("valeur requise absente pour l'insertion : %1.%2").arg(_table->name(), required));
    }
    QString verb = QStringLiteral("INSERT INTO ");
    if (mode == InsertMode::InsertOrReplace)
        verb = QStringLiteral("INSERT OR REPLACE INTO ");
    else if (mode == InsertMode::InsertOrIgnore)
        verb = QStringLiteral("INSERT OR IGNORE INTO ");
    // With no values, the DEFAULT VALUES form is used; it gets here only for a table with no
    // required columns.
    if (_values.empty())
        return {verb + quoted(_table->name()) + QStringLiteral(" DEFAULT VALUES"), {}};
    QStringList names;
    QStringList marks;
    SqlArgs args;
    args.reserve(_values.size());
    for (const auto &[name, value] : _values) {
        names.append(quoted(name));
        marks.append(QStringLiteral("?"));
        args.push_back(value);
    }
    // For example set("name", "a").set("value", "b") gives INSERT INTO "t" ("name", "value")
    // VALUES (?, ?) with the arguments a and b.
    return {verb + quoted(_table->name()) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
            std::move(args)};
}

} // namespace tolva
