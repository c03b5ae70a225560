/*
 * Copies the open database to a file and back through SQLite's online backup. copyDatabaseTo
 * clears the target and its side files, opens a connection of its own there, pulls every page with
 * backUp, takes the copy out of write-ahead logging and syncs its folder. restoreDatabaseFrom
 * checks the copy, opened read-only, then backs it up into the live handle and lists the tables
 * now present. OwnConnection closes each side connection on every way out, thrown errors included.
 */
#include "core/database/database_copy.h"

#include "core/database/database_connection.h"
#include "core/database/database_errors.h"
#include "core/storage/app_directories.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace tolva {

namespace {

// Tries before a copy gives up on a file another connection holds (each waits a little).
constexpr int kBusyTries = 200;
// 200 tries of 10 ms: a busy or locked file is waited on for about two seconds before the copy
// gives up.
constexpr int kBusyWaitMs = 10;

// Prefers the connection's extended code and message; with no handle, or a zero code from it, `rc`
// is used instead.
SqliteError copyError(sqlite3 *db, int rc, const QString &what)
{
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    return SqliteError(code ? code : rc, what + QStringLiteral(" : ") + text);
}

// Closes a connection of this file's own when it leaves.
struct OwnConnection {
    sqlite3 *db = nullptr;
    ~OwnConnection() { sqlite3_close_v2(db); }
};

// Copies every page of `from` into `to`, waiting while another connection holds a lock.
void backUp(sqlite3 *to, sqlite3 *from, const QString &what)
{
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        throw copyError(to, SQLITE_ERROR, what);
    int rc = SQLITE_OK;
    for (int tries = 0; tries < kBusyTries; ++tries) {
        // A step of -1 copies all remaining pages at once; only busy or locked results retry.
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(kBusyWaitMs);
    }
    // Finish runs in every case, so the backup is released before either error is thrown; a step
    // error is reported first.
    const int finished = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw SqliteError(rc, what + QStringLiteral(" : ") + QString::fromUtf8(sqlite3_errstr(rc)));
    if (finished != SQLITE_OK)
        throw copyError(to, finished, what);
}

void syncFolderOf(const QString &path)
{
    // Syncs the folder so the new file's entry is durable as well as its contents; a folder that
    // cannot be opened is skipped.
    const int fd = ::open(QFileInfo(path).absolutePath().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void removeDatabaseFile(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

void copyDatabaseTo(StatementExecutor &ex, const QString &path)
{
    const QString what = QStringLiteral("copie de la base vers ") + path;
    // What an interrupted copy left is no database: it is replaced, never opened.
    removeDatabaseFile(path);
    OwnConnection copy;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &copy.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        throw copyError(copy.db, rc, what);
    dirs::makeFilePrivate(path);
    // FULL, so the copy's pages are synced as they are written.
    sqlite3_exec(copy.db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    backUp(copy.db, ex.handle(), what);
    // The pages carry the database's write-ahead log mode: the copy is made one file of its own.
    sqlite3_exec(copy.db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    // Closed before the folder sync; the exchange keeps OwnConnection from closing it a second
    // time.
    sqlite3_close_v2(std::exchange(copy.db, nullptr));
    syncFolderOf(path);
}

QSet<QString> restoreDatabaseFrom(StatementExecutor &ex, const QString &path)
{
    const QString what = QStringLiteral("retour de la base à la copie ") + path;
    if (!QFileInfo::exists(path))
        throw SqliteError(SQLITE_CANTOPEN, what + QStringLiteral(" : copie absente"));
    OwnConnection copy;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &copy.db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        throw copyError(copy.db, rc, what);
    sqlite3_stmt *check = nullptr;
    rc = sqlite3_prepare_v2(copy.db, "PRAGMA quick_check", -1, &check, nullptr);
    // Passes only when the check prepares, yields a row and that row reads exactly "ok".
    const bool sound = rc == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW &&
                       QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0))) == QLatin1String("ok");
    sqlite3_finalize(check);
    if (!sound)
        throw SqliteError(SQLITE_CORRUPT, what + QStringLiteral(" : copie endommagée"));
    backUp(ex.handle(), copy.db, what);
    QSet<QString> tables;
    for (const SqlRow &r : ex.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        tables.insert(r.at(0).toOptionalText().value_or(QString()));
    return tables;
}

} // namespace tolva
