#pragma once

// Real SQLite files in a temporary folder for the database tests.

#include "features/course_database/app_database.h"
#include "support/qt_test_helpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tolva::test {

// Awaits a task from test code and rethrows its exception (the shared helper).
template <class T>
T awaitTask(QCoro::Task<T> task)
{
    return await(std::move(task));
}

inline void awaitTask(QCoro::Task<void> task)
{
    await(std::move(task));
}

class DbTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("course.db")) const { return _dir.filePath(name); }

    AppDatabasePtr openDb(const QString &name = QStringLiteral("course.db"), std::shared_ptr<Clock> clock = nullptr)
    {
        return std::make_shared<AppDatabase>(DatabaseConnection::openFile(path(name)), std::move(clock));
    }

    SqlRows select(AppDatabase &db, const QString &sql, SqlArgs args = {})
    {
        return awaitTask(db.customSelect(sql, std::move(args)));
    }

    ExecResult exec(AppDatabase &db, const QString &sql, SqlArgs args = {})
    {
        return awaitTask(db.customStatement(sql, std::move(args)));
    }

    qint64 count(AppDatabase &db, const QString &sqlCount, SqlArgs args = {})
    {
        return select(db, sqlCount, std::move(args)).at(0).at(0).integer();
    }

    // Runs statements on a file with SQLite alone, to prepare old or odd files.
    void raw(const QString &name, const QStringList &statements)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path(name).toUtf8().constData(), &db), SQLITE_OK);
        for (const auto &s : statements) {
            char *err = nullptr;
            ASSERT_EQ(sqlite3_exec(db, s.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << s.toStdString();
        }
        sqlite3_close(db);
    }

    QTemporaryDir _dir;
};

// Captures the notices of a database's tables.
struct NoticeRecorder {
    explicit NoticeRecorder(AppDatabase &db, QSet<QString> tables = {})
        : sub(db.tableUpdates().listen(std::move(tables), [this](const QSet<QString> &t) { notices.push_back(t); }))
    {
    }
    std::vector<QSet<QString>> notices;
    TableSubscription sub;
};

} // namespace tolva::test
