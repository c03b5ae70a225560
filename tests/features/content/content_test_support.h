/*
 * Shared fixture and builders for content store tests: contentDocument makes a small JSON export,
 * and ContentStoreTest pins a FakeClock at a fixed time, starts the local store and opens a course
 * database file beside it. publish writes a timestamp and a content document where the store
 * addresses expect them. The remaining helpers read settings and card rows back by awaiting
 * database calls. TearDown clears the clock and timer instances and closes the database.
 */
#pragma once

// A course database in a temporary folder and a local content store serving its files.

#include "core/clock.h"
#include "features/content/content_store.h"
#include "features/course_database/app_database.h"
#include "features/course_database/settings_repository.h"
#include "support/local_content_store.h"
#include "support/qt_test_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolva::test {

// Milliseconds in an hour, 60 × 60 × 1000.
inline constexpr qint64 kHour = 3600000;

// A content document of `cards` cards (ids 1..n) in one category, English with French (or the
// given translation) texts; `word` marks which export the texts come from.
inline QByteArray contentDocument(std::optional<qint64> exportDate, int cards, const QString &word,
                                  const QString &translation = QStringLiteral("fr"))
{
    QJsonObject doc;
    // The stamp is written as a string and left out entirely when absent, giving a document with
    // no export date.
    if (exportDate)
        doc[QStringLiteral("export_date")] = QString::number(*exportDate);
    doc[QStringLiteral("categories")] = QJsonArray{QJsonObject{{"id", "c1"}, {"name_" + translation, "Mots"}}};
    QJsonArray list;
    for (int i = 1; i <= cards; ++i)
        list.append(QJsonObject{{"id", i}, {"en", word + QString::number(i)}, {translation, word + QString::number(i)}, {"category", "c1"}});
    doc[QStringLiteral("cards")] = list;
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

class ContentStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests start at a fixed time that they can then move.
        clock = std::make_shared<FakeClock>(1765700000000);
        Clock::setInstance(clock);
        ASSERT_TRUE(server.listen());
        // The database shares the fake clock, so its timestamps follow the test's time.
        db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(dir.filePath(QStringLiteral("course.db"))), clock);
    }
    void TearDown() override
    {
        Clock::setInstance(nullptr);
        Timers::setInstance(nullptr);
        // db stays null if an assertion in SetUp returned before it was created.
        if (db)
            await(db->close());
    }

    void publish(const QString &code, std::optional<qint64> stamp, const QByteArray &document,
                 const QString &translation = QStringLiteral("fr"))
    {
        // The code is used verbatim, so callers pass the already mapped folder name such as cn.
        // Only the first ';' field of the timestamp is read. "pas de date" gives a timestamp that
        // does not parse.
        server.writeFile(QStringLiteral("ios/%1/sw/timestamp.txt").arg(code),
                         stamp ? QByteArray::number(*stamp) + ";build 7\n" : QByteArray("pas de date"));
        // The file name order, translation then code, matches the content url.
        server.writeFile(QStringLiteral("ios/%1/sw/tolva_content_%2_%1.json").arg(code, translation), document);
    }

    // Each call makes a fresh SettingsRepository over the shared database.
    std::optional<QString> param(const QString &name) { return await(SettingsRepository(db).localParam(name)); }
    void setParam(const QString &name, const QString &value) { await(SettingsRepository(db).setLocalParam(name, value)); }
    qint64 cardCount()
    {
        return await(db->customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM card"))).at(0).intValue(QStringLiteral("n"));
    }
    QString cardText(int id)
    {
        return await(db->customSelect(QStringLiteral("SELECT original FROM card WHERE id = ?"), {id})).at(0).textValue(QStringLiteral("original"));
    }

    std::shared_ptr<FakeClock> clock;
    QTemporaryDir dir;
    LocalContentStore server{dir.filePath(QStringLiteral("store"))};
    AppDatabasePtr db;
};

} // namespace tolva::test
