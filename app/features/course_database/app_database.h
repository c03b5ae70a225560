#pragma once

// The open database of one course: its file, schema and repair. Statements: see SqlDatabase.

#include "features/course_database/schema.h"
#include "core/database/sql_database.h"

#include <QDateTime>

#include <memory>

namespace tolva {

class Clock;

class AppDatabase : public SqlDatabase {
public:
    // The first AppDatabase made around a connection runs the repair when the file opens;
    // later ones (the handles of import and synchronisation workers) share the opened file.
    // The seed rows take "now" from `clock` (the application's clock when null).
    explicit AppDatabase(std::shared_ptr<DatabaseConnection> connection, std::shared_ptr<Clock> clock = nullptr);
    ~AppDatabase() override;

    static const TableInfo &cards() { return schema::cards(); }
    static const TableInfo &cardStats() { return schema::cardStats(); }
    static const TableInfo &categories() { return schema::categories(); }
    static const TableInfo &userCards() { return schema::userCards(); }
    static const TableInfo &userCategories() { return schema::userCategories(); }
    static const TableInfo &stats() { return schema::stats(); }
    static const TableInfo &variables() { return schema::variables(); }
    static const TableInfo &userVariables() { return schema::userVariables(); }
    static const IndexInfo &indexCardLevel() { return schema::indexCardLevel(); }
    static const IndexInfo &indexCardStatLink() { return schema::indexCardStatLink(); }
    static const IndexInfo &indexCardCategory() { return schema::indexCardCategory(); }
    static const IndexInfo &indexCardTags() { return schema::indexCardTags(); }
    static const IndexInfo &indexCardStatReview() { return schema::indexCardStatReview(); }
    static const IndexInfo &indexCategoryFather() { return schema::indexCategoryFather(); }

};

using AppDatabasePtr = std::shared_ptr<AppDatabase>;

// "quendrel_" + the course code: the stem of the course's database file.
QString databaseFileStem(const QString &code);
// A language code and an optional specialisation ("en", "en-varco"): safe in a file name.
bool isPlainCourseCode(const QString &code);
// The course's database file in the application's data folder. Throws ArgumentError for a
// code that is not a plain course code (it would leave the folder).
QString databaseFilePath(const QString &code);

// Moves a damaged database file aside, beside it, with its -wal and -shm companions:
// quendrel_en.db becomes quendrel_en.damaged-20240131-154502.db (a suffix -2, -3... when that
// name is taken). The file must be closed. Answers the new path; throws FileSystemError when
// the file cannot be moved (what was moved stays moved: the companions follow the main file).
QString setAsideDamagedDatabase(const QString &path, const QDateTime &when);

// A connection to the course's database file; nothing touches the disk before the first
// statement.
std::shared_ptr<DatabaseConnection> openAppDatabaseExecutor(const QString &code);

// The repair run at every opening (the first AppDatabase's set-up): creates what is missing,
// seeds a new or repaired file, writes the schema version. Worker thread.
void repairAppDatabase(StatementExecutor &ex, qint64 nowMs);

} // namespace tolva
