/*
 * Gives a test a course database opened on a file inside its own temporary folder, with helpers
 * that block until the asynchronous database calls finish. The other helpers build on select and
 * exec. everyRow takes a snapshot of the whole database as sorted text, so that two states can be
 * compared.
 */
#pragma once

// A course database in a fresh temporary folder, for tests above the database layer.

#include "features/course_database/app_database.h"
#include "support/qt_test_helpers.h"

#include <QStringList>
#include <QTemporaryDir>

#include <map>

namespace tolva::test {

struct CourseDb {
    // Declared before db, so the folder exists when db's initialiser opens the file, and it is
    // removed only after db is destroyed.
    QTemporaryDir dir;
    AppDatabasePtr db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("quendrel_en.db"))));

    ~CourseDb()
    {
        // An exception must not leave a destructor, so a failing close is ignored.
        try {
            await(db->close());
        } catch (...) {
        }
    }

    SqlRows select(const QString &sql, SqlArgs args = {}) { return await(db->customSelect(sql, std::move(args))); }
    void exec(const QString &sql, SqlArgs args = {}) { await(db->customStatement(sql, std::move(args))); }
    qint64 count(const QString &table)
    {
        // COUNT(*) always yields exactly one row, so front() has a row to read.
        return select(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table).front().intValue(QStringLiteral("n"));
    }
    // A card state row with neutral values.
    void addCardStat(qint64 cardId, int tState = 0)
    {
        exec(QStringLiteral("INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, "
                            "previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, "
                            "nbOK, nbKO, tState) VALUES (?, 0, 0, 0, 0, 0, 0, 2.5, 2.5, 0, 0, 0, 0, 0, 0, 0, ?)"),
             {cardId, tState});
    }
    // Every row of every table as text, each table's rows sorted: what "as it was" means.
    std::map<QString, QStringList> everyRow()
    {
        std::map<QString, QStringList> out;
        for (const SqlRow &t : select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
            const QString table = t.at(0).toOptionalText().value_or(QString());
            QStringList rows;
            for (const SqlRow &r : select(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) {
                QStringList values;
                // NULL is written as ∅ so that it differs from empty text. Sorting each table's
                // rows makes the comparison ignore the order the table returns them in.
                for (int i = 0; i < r.columns().size(); ++i)
                    values << r.at(i).toOptionalText().value_or(QStringLiteral("∅"));
                rows << values.join(QLatin1Char('|'));
            }
            rows.sort();
            out[table] = rows;
        }
        return out;
    }
    std::optional<QString> localParam(const QString &name)
    {
        const auto rows = select(QStringLiteral("SELECT value FROM local_param WHERE name = ?"), {name});
        // A parameter with no row gives nullopt rather than an error.
        return rows.empty() ? std::nullopt : rows.front().optText(QStringLiteral("value"));
    }
};

} // namespace tolva::test
