#pragma once

// A table's columns and the insert statements built from them: statement texts come from a
// table's declared columns only, never from values.

#include "core/database/sql_value.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tolva {

struct ColumnInfo {
    QString name;
    QString sqlType; // INTEGER, TEXT or REAL
    bool nullable = true;
    QString constraint; // e.g. PRIMARY KEY AUTOINCREMENT, CHECK (...)
};

class TableInfo {
public:
    TableInfo(QString name, std::vector<ColumnInfo> columns, QString primaryKey = {});

    const QString &name() const { return _name; }
    const std::vector<ColumnInfo> &columns() const { return _columns; }
    const ColumnInfo *column(const QString &name) const;
    const QString &primaryKey() const { return _primaryKey; }
    QString createStatement() const;
    // NOT NULL columns that SQLite cannot fill by itself: an insert must give them.
    QStringList requiredForInsert() const;

private:
    QString _name;
    std::vector<ColumnInfo> _columns;
    QString _primaryKey; // table-level key; empty when an autoincrement column is the key
};

struct IndexInfo {
    QString name;
    QString createStatement;
};

// A table or an index, as the repair walks them.
struct SchemaEntity {
    QString name;
    QString createStatement;
};

enum class InsertMode { Insert, InsertOrReplace, InsertOrIgnore };

// The columns of one insert: each column is absent or present (a present value may be NULL);
// the statement lists only the present ones. Column names are checked against the table, so
// statement texts are built from the schema's constants only.
class Companion {
public:
    explicit Companion(const TableInfo &table)
        : _table(&table)
    {
    }

    // Throws ArgumentError for a column the table does not have.
    Companion &set(const QString &column, SqlValue value);
    const std::vector<std::pair<QString, SqlValue>> &values() const { return _values; }
    const TableInfo &table() const { return *_table; }

    // The statement and its arguments. Throws ArgumentError naming a required column that is
    // not present (nothing is written then).
    std::pair<QString, SqlArgs> insertStatement(InsertMode mode = InsertMode::Insert) const;

private:
    const TableInfo *_table;
    std::vector<std::pair<QString, SqlValue>> _values;
};

} // namespace tolva
