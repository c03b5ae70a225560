#pragma once

// A course database in a fresh temporary folder, for tests above the database layer.

#include "features/course_database/app_database.h"
#include "support/qt_test_helpers.h"

#include <QTemporaryDir>

namespace tolva::test {

struct CourseDb {
    QTemporaryDir dir;
    AppDatabasePtr db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("quendrel_en.db"))));

    ~CourseDb()
    {
        try {
            await(db->close());
        } catch (...) {
        }
    }

    SqlRows select(const QString &sql, SqlArgs args = {}) { return await(db->customSelect(sql, std::move(args))); }
    void exec(const QString &sql, SqlArgs args = {}) { await(db->customStatement(sql, std::move(args))); }
    qint64 count(const QString &table)
    {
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
    std::optional<QString> localParam(const QString &name)
    {
        const auto rows = select(QStringLiteral("SELECT value FROM local_param WHERE name = ?"), {name});
        return rows.empty() ? std::nullopt : rows.front().optText(QStringLiteral("value"));
    }
};

} // namespace tolva::test
