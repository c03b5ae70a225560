/*
 * Implements the copy-and-mark account switch. Every step runs as one job on the database
 * connection's executor, so copying, marking, restoring and dropping act directly on the file.
 * beginAccountSwitch drops any stale mark, copies the file, then writes the mark.
 * completeAccountSwitch drops the mark and the copy. rollBackAccountSwitch restores the copy and
 * announces the restored tables. recoverAccountSwitch decides at opening from the mark and the
 * device's account. Because the copy is taken before the mark exists, the copy never holds one.
 */
#include "features/account/account_switch.h"

#include "core/database/database_connection.h"
#include "core/database/database_copy.h"
#include "core/errors.h"
#include "core/log.h"

namespace tolva {

namespace {

const QString kSwitchTag = QStringLiteral("sync");

// The mark: the accounts of a switch that has not completed yet (one row).
std::optional<std::pair<QString, QString>> switchMark(StatementExecutor &ex)
{
    // The table exists only during a switch; checking sqlite_master first avoids selecting from a
    // missing table.
    if (ex.select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'account_switch'")).empty())
        return std::nullopt;
    const SqlRows rows = ex.select(QStringLiteral("SELECT from_account, to_account FROM account_switch LIMIT 1"));
    if (rows.empty())
        return std::nullopt;
    // NULL columns become empty strings, so a sign-in's missing from-account reads as "".
    return std::make_pair(rows.front().at(0).toOptionalText().value_or(QString()), rows.front().at(1).toOptionalText().value_or(QString()));
}

void dropMark(StatementExecutor &ex)
{
    ex.execute(QStringLiteral("DROP TABLE IF EXISTS account_switch"));
    // Removes both halves of a switch: the mark table and the copy file beside the database.
    removeDatabaseFile(accountSwitchCopyPath(ex.filePath()));
}

QSet<QString> restoreCopy(StatementExecutor &ex)
{
    const QString copy = accountSwitchCopyPath(ex.filePath());
    // Returns the names of the tables written back. The copy is removed only after the restore
    // returns, so a restore that throws leaves the copy in place.
    QSet<QString> tables = restoreDatabaseFrom(ex, copy);
    removeDatabaseFile(copy);
    return tables;
}

} // namespace

QString accountSwitchCopyPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".before-switch");
}

QCoro::Task<void> beginAccountSwitch(AppDatabasePtr db, QString from, QString to)
{
    std::function<int(StatementExecutor &)> job = [from, to](StatementExecutor &ex) {
        // A mark left by a switch whose end could not remove it is no part of the state to return to.
        ex.execute(QStringLiteral("DROP TABLE IF EXISTS account_switch"));
        // A crash after this copy but before the mark leaves a copy with no mark;
        // recoverAccountSwitch removes it as a leftover.
        copyDatabaseTo(ex, accountSwitchCopyPath(ex.filePath()));
        // The table and its row are created in one transaction: either both exist or neither does.
        ex.atomically([&] {
            ex.execute(QStringLiteral("CREATE TABLE account_switch (from_account TEXT, to_account TEXT NOT NULL)"));
            ex.execute(QStringLiteral("INSERT INTO account_switch (from_account, to_account) VALUES (?, ?)"), {from, to});
        });
        return 0;
    };
    co_await db->connection()->run(0, std::move(job));
    logInfo(kSwitchTag, QStringLiteral("Changement de compte : copie de la base faite avant l'échange"));
}

QCoro::Task<void> completeAccountSwitch(AppDatabasePtr db)
{
    std::function<int(StatementExecutor &)> job = [](StatementExecutor &ex) {
        dropMark(ex);
        return 0;
    };
    co_await db->connection()->run(0, std::move(job));
}

QCoro::Task<void> rollBackAccountSwitch(AppDatabasePtr db)
{
    std::function<QSet<QString>(StatementExecutor &)> job = [](StatementExecutor &ex) { return restoreCopy(ex); };
    const QSet<QString> tables = co_await db->connection()->run(0, std::move(job));
    // The restored tables are announced so watchers read them again. This function has no catch,
    // so a restore that throws reaches the caller and nothing is announced.
    db->tableUpdates().post(tables);
    logInfo(kSwitchTag, QStringLiteral("Changement de compte échoué : la base est revenue à son état d'avant"));
}

QCoro::Task<AccountSwitchRecovery> recoverAccountSwitch(AppDatabasePtr db, std::optional<QString> deviceAccount)
{
    using Recovery = AccountSwitchRecovery;
    std::function<std::pair<Recovery, QSet<QString>>(StatementExecutor &)> job = [deviceAccount](StatementExecutor &ex) {
        const auto mark = switchMark(ex);
        if (!mark) {
            // What a copy interrupted before its mark left.
            removeDatabaseFile(accountSwitchCopyPath(ex.filePath()));
            return std::make_pair(Recovery::none, QSet<QString>());
        }
        // The device already records the mark's new account (compared ignoring case), so the
        // switch finished before the application died; only the mark and copy remain to remove.
        if (deviceAccount && deviceAccount->compare(mark->second, Qt::CaseInsensitive) == 0) {
            dropMark(ex);
            return std::make_pair(Recovery::completed, QSet<QString>());
        }
        // If the restore fails with a TolvaError, dropMark removes the mark and the copy. The
        // database then stays as the attempt left it, and later openings do not try the restore
        // again.
        try {
            return std::make_pair(Recovery::rolledBack, restoreCopy(ex));
        } catch (const TolvaError &) {
            logError(kSwitchTag, QStringLiteral("Changement de compte inachevé : la base n'a pas pu revenir à son état d'avant"),
                     std::current_exception());
            dropMark(ex);
            return std::make_pair(Recovery::failed, QSet<QString>());
        }
    };
    // Failures the job does not catch, including restore errors that are not TolvaError, end up
    // here and are turned into failed.
    try {
        const auto [recovery, tables] = co_await db->connection()->run(0, std::move(job));
        // Only a rollback changes rows, so only then are the tables announced.
        if (recovery == Recovery::rolledBack) {
            db->tableUpdates().post(tables);
            logInfo(kSwitchTag, QStringLiteral("Changement de compte inachevé au dernier arrêt : la base est revenue à son état d'avant"));
        }
        co_return recovery;
    } catch (...) {
        logError(kSwitchTag, QStringLiteral("Changement de compte inachevé : vérification impossible"), std::current_exception());
    }
    co_return Recovery::failed;
}

} // namespace tolva
