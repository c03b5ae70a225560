/*
 * Provides LearningDbTest, a fixture on a file database: SetUp opens it, TearDown closes it, and
 * the helpers wrap its asynchronous calls in wait so that tests read as straight-line code.
 * CardSpec and StatSpec collect the columns of one row through chained setters. addCards and
 * addStats each write a whole list as one batch. NoticeLog subscribes to the database's table
 * notices and keeps each set as it arrives.
 */
#pragma once

// A real course database in a temporary folder, with helpers to lay out cards and states.

#include "features/course_database/app_database.h"
#include "core/database/database_connection.h"
#include "features/learning/learning_repository.h"
#include "support/qt_test_helpers.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tolva::test {

// Awaits a task from test code and rethrows its exception (the shared helper).
template <class T>
T wait(QCoro::Task<T> task)
{
    return await(std::move(task));
}

inline void wait(QCoro::Task<void> task)
{
    await(std::move(task));
}

// A card row, built step by step: card(3).level(2).tags("mem").
struct CardSpec {
    qint64 id = 0;
    // Starts at 1; std::nullopt writes NULL, as does every optional left empty when addCards binds
    // it.
    std::optional<qint64> level_ = 1;
    QString original_ = QStringLiteral("word");
    std::optional<QString> typeCard_;
    std::optional<QString> tags_;
    std::optional<QString> category_;
    std::optional<qint64> row_;
    std::optional<qint64> lvlSpeak_;

    CardSpec &level(std::optional<qint64> v) { level_ = v; return *this; }
    CardSpec &original(QString v) { original_ = std::move(v); return *this; }
    CardSpec &typeCard(QString v) { typeCard_ = std::move(v); return *this; }
    CardSpec &tags(QString v) { tags_ = std::move(v); return *this; }
    CardSpec &category(QString v) { category_ = std::move(v); return *this; }
    CardSpec &row(qint64 v) { row_ = v; return *this; }
    CardSpec &lvlSpeak(qint64 v) { lvlSpeak_ = v; return *this; }
};
// Only the id is set; every other column keeps the defaults above.
inline CardSpec card(qint64 id)
{
    CardSpec c;
    c.id = id;
    return c;
}

// A card_stat row as earlier sessions leave it: stat(3, 1).due(t).favourite(1).
struct StatSpec {
    qint64 cardId = 0;
    qint64 tState = 0;
    double due_ = 0;
    double firstViewTime_ = 0;
    // Starts at 0; std::nullopt writes NULL.
    std::optional<int> favourite_ = 0;
    double eFactor_ = 2.5;

    StatSpec &due(double v) { due_ = v; return *this; }
    StatSpec &firstViewTime(double v) { firstViewTime_ = v; return *this; }
    StatSpec &favourite(std::optional<int> v) { favourite_ = v; return *this; }
    StatSpec &eFactor(double v) { eFactor_ = v; return *this; }
};
inline StatSpec stat(qint64 cardId, qint64 tState)
{
    StatSpec s;
    s.cardId = cardId;
    s.tState = tState;
    return s;
}

// The ids of learning cards, in their order.
inline std::vector<qint64> ids(const std::vector<LearningCard> &cards)
{
    std::vector<qint64> out;
    for (const auto &c : cards)
        out.push_back(c.card.id);
    return out;
}

class LearningDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        // ASSERT_TRUE returns from SetUp on failure, which leaves db empty.
        db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(_dir.filePath(QStringLiteral("course.db"))));
    }

    void TearDown() override
    {
        // db is empty when SetUp stopped before opening it; the close is awaited before any member
        // is destroyed.
        if (db)
            wait(db->close());
    }

    SqlRows select(const QString &sql, SqlArgs args = {}) { return wait(db->customSelect(sql, std::move(args))); }
    void exec(const QString &sql, SqlArgs args = {}) { wait(db->customStatement(sql, std::move(args))); }
    // Reads the first column of the first row as an integer, so the query must return at least one
    // row.
    qint64 scalar(const QString &sql, SqlArgs args = {}) { return select(sql, std::move(args)).at(0).at(0).integer(); }

    void addCards(const std::vector<CardSpec> &cards)
    {
        // The translation is "t" followed by the original, so each card's two texts differ.
        Batch batch;
        for (const CardSpec &c : cards)
            batch.customStatement(QStringLiteral("INSERT INTO card (id, original, translation, typeCard, tags, category, level, \"row\", "
                                                 "lvlSpeak) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                  {c.id, c.original_, QStringLiteral("t") + c.original_, c.typeCard_, c.tags_, c.category_, c.level_,
                                   c.row_, c.lvlSpeak_});
        wait(db->batch(std::move(batch)));
    }

    // A card_stat row as earlier sessions leave it, linked from its card.
    void addStats(const std::vector<StatSpec> &stats)
    {
        Batch batch;
        for (const StatSpec &s : stats) {
            // Columns that StatSpec does not set get fixed values: interval 3, reponseNb 2, nbOK
            // 2, successiveRep 1 and zero durations. Tests that count answers or check intervals
            // start from these figures, for example reponseNb 2 becoming 3 after one saved
            // verdict.
            batch.customStatement(
                QStringLiteral("INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, "
                               "previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, "
                               "nbOK, nbKO, tState, favourite) VALUES (?, ?, 0, 3, 0, ?, 0, 2.5, ?, 2, 1, 0, 0, 0, 2, 0, ?, ?)"),
                {s.cardId, s.firstViewTime_, s.due_, s.eFactor_, s.tState, s.favourite_});
            // Links the card to its stat by giving card_stat_id the card's own id. The card row
            // must already exist, so addCards comes first.
            batch.customStatement(QStringLiteral("UPDATE card SET card_stat_id = id WHERE id = ?"), {s.cardId});
        }
        wait(db->batch(std::move(batch)));
    }

    // Declared before db, so the folder is removed only after the database object is destroyed.
    QTemporaryDir _dir;
    AppDatabasePtr db;
};

// Records the table notices of a database.
struct NoticeLog {
    // An empty table set receives the notices of every table. The lambda captures this, so a
    // NoticeLog must stay at the same address while sub lives.
    explicit NoticeLog(AppDatabase &db)
        : sub(db.tableUpdates().listen({}, [this](const QSet<QString> &t) { notices.push_back(t); }))
    {
    }
    // Counts the notices that name the table; a notice that also names other tables still counts
    // once for this one.
    int countOf(const QString &table) const
    {
        int n = 0;
        for (const auto &t : notices)
            n += t.contains(table) ? 1 : 0;
        return n;
    }
    std::vector<QSet<QString>> notices;
    TableSubscription sub;
};

} // namespace tolva::test
