#pragma once

#include "core/errors.h"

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

// A statement sent after the database was closed, or through a transaction that had ended.
TOLVA_ERROR_TYPE(DatabaseClosedError, StateError)
TOLVA_ERROR_TYPE(UnimplementedError, TolvaError)

} // namespace tolva
