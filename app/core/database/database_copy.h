#pragma once

// A whole copy of an open database in a file of its own, and the database made that copy again,
// through SQLite's online backup. Each runs inside one job on the database's worker; making the
// database the copy again is one transaction (all or nothing, also when the process dies in it).

#include <QSet>
#include <QString>

namespace tolva {

class StatementExecutor;

// Writes a copy of the database to `path` (a file there is replaced), on disk before it returns
// (file and folder synced), readable by its owner only. Throws SqliteError when it cannot.
void copyDatabaseTo(StatementExecutor &ex, const QString &path);

// Removes a database file and what SQLite keeps beside it (journal, write-ahead log).
void removeDatabaseFile(const QString &path);

// Makes the database the copy at `path` (checked first: a damaged or missing copy is never
// written over it); answers the tables the database holds now, for their notices. Throws
// SqliteError when it cannot; the database is then as it was.
QSet<QString> restoreDatabaseFrom(StatementExecutor &ex, const QString &path);

} // namespace tolva
