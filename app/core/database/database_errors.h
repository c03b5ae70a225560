#pragma once

#include "core/errors.h"

#include <sqlite3.h>

#include <exception>

namespace tolva {

// SQLite refused a statement; carries the extended result code.
class SqliteError : public TolvaError {
public:
    SqliteError(int resultCode, const QString &message)
        : TolvaError(message)
        , _resultCode(resultCode)
    {
    }
    QString typeName() const override { return QStringLiteral("SqliteException"); }
    int resultCode() const { return _resultCode; }

private:
    int _resultCode;
};

// The database file could not be opened: missing folder, not a database, damaged. The message
// names the file.
class DatabaseOpenError : public SqliteError {
public:
    using SqliteError::SqliteError;
    QString typeName() const override { return QStringLiteral("DatabaseOpenException"); }
};

// The database file is damaged or is not a database (SQLite's corruption codes), whether the
// opening found it or a later statement did.
inline bool isDamagedDatabaseError(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SqliteError &e) {
        const int primary = e.resultCode() & 0xFF;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    } catch (...) {
    }
    return false;
}

// A statement sent after the database was closed, or through a transaction that had ended.
TOLVA_ERROR_TYPE(DatabaseClosedError, StateError)
TOLVA_ERROR_TYPE(UnimplementedError, TolvaError)
// A database file could not be moved or removed.
TOLVA_ERROR_TYPE(FileSystemError, TolvaError)

} // namespace tolva
