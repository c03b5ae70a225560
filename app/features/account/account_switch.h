#pragma once

// A change of account is all or nothing, as is the first synchronisation of a database with an
// account (a sign-in): another account's rows must not stay after an attempt that did not end,
// where the next exchange would carry them to the account the device then names. Before the run
// writes anything, the course database is copied beside its file ("<file>.before-switch") and
// then marked (a row naming both accounts, the first one empty for a sign-in); the
// synchronisation with the new account then writes into the database as always.
// Until every exchange of that run has ended well and the device keeps the new account, the
// switch can go back: the database becomes the copy again, in one transaction, with every row,
// key, variable and account of before the attempt (the copy holds no mark, so the mark goes with
// it). A run that fails goes back at once; an application that dies during the switch goes back
// when the database is opened next, unless the device had already recorded the new account (it
// died after the switch completed, before the mark went). What the learner changed in that
// database while the switch ran goes back with it.

#include "features/course_database/app_database.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tolva {

// The file of the copy beside a course database's file.
QString accountSwitchCopyPath(const QString &databasePath);

// Copies the database, then marks it as switching from `from` to `to`.
QCoro::Task<void> beginAccountSwitch(AppDatabasePtr db, QString from, QString to);
// The device keeps the new account: the mark and the copy go.
QCoro::Task<void> completeAccountSwitch(AppDatabasePtr db);
// The switch failed: the database is the copy again (its tables are announced) and the copy goes.
// Throws when the copy cannot be written back; the database is then as the attempt left it.
QCoro::Task<void> rollBackAccountSwitch(AppDatabasePtr db);

enum class AccountSwitchRecovery { none, completed, rolledBack, failed };
// At opening, before anything reads the database: a switch that did not complete is rolled back;
// one whose new account is `deviceAccount` (recorded by the device) completed. Never throws.
QCoro::Task<AccountSwitchRecovery> recoverAccountSwitch(AppDatabasePtr db, std::optional<QString> deviceAccount);

} // namespace tolva
