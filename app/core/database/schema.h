#pragma once

// The tables, indexes and other schema objects of a course database, and the insert value
// sets of the tables that the application inserts into.

#include "core/database/sql_value.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tolva {

inline constexpr int kSchemaVersion = 1;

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

namespace schema {
const TableInfo &cards();
const TableInfo &cardStats();
const TableInfo &categories();
const TableInfo &userCards();
const TableInfo &userCategories();
const TableInfo &stats();
const TableInfo &variables();
const TableInfo &userVariables();

const IndexInfo &indexCardLevel();
const IndexInfo &indexCardStatLink();
const IndexInfo &indexCardCategory();
const IndexInfo &indexCardTags();
const IndexInfo &indexCardStatReview();
const IndexInfo &indexCategoryFather();

// The eight tables then the six indexes, in creation order.
const std::vector<SchemaEntity> &allSchemaEntities();
const std::vector<const TableInfo *> &allTables();

extern const QString kUnifiedCategoryViewStatement;
extern const QString kLocalParamStatement;
extern const QString kSyncInfoStatement;
// Indexes of the learning queries, created by the repair when absent (so files made before
// them get them at their next opening): the cards to learn and the cards not to learn by
// state and first view, and the learnt cards by due time (a partial index, used by queries
// whose condition holds "card_stat.tState >= 0").
extern const QStringList kLearningIndexStatements;
// Points every card that has a state row at it again (after an import, or at a start).
extern const QString kRelinkCardStatsStatement;
// One row when a card that has a state row does not point at it: the relink then has work. It
// reads two indexes (the state rows' card ids, the cards' links with their ids), never the
// cards' rows, which would bring the whole course into memory at every start.
extern const QString kUnlinkedCardStatStatement;
} // namespace schema

// The id of the marker row of user_card: the learner's cards and categories are above it.
inline constexpr qint64 kUserIdBase = 90000000;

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

struct CardsCompanion : Companion {
    CardsCompanion()
        : Companion(schema::cards())
    {
    }
};
struct CategoriesCompanion : Companion {
    CategoriesCompanion()
        : Companion(schema::categories())
    {
    }
};
struct UserCardsCompanion : Companion {
    UserCardsCompanion()
        : Companion(schema::userCards())
    {
    }
};
struct StatsCompanion : Companion {
    StatsCompanion()
        : Companion(schema::stats())
    {
    }
};
struct VariablesCompanion : Companion {
    VariablesCompanion()
        : Companion(schema::variables())
    {
    }
    // A name and a value; the type stays absent.
    static VariablesCompanion insert(const QString &name, const QString &value)
    {
        VariablesCompanion c;
        c.set(QStringLiteral("name"), name).set(QStringLiteral("value"), value);
        return c;
    }
};

} // namespace tolva
