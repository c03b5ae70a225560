/*
 * Exercises the import of old per-course SQLite files into the current course database. Tests
 * cover finding those files by course, newest first, and probing whether a file was synchronised.
 * They check that import is refused into a database that already holds progress or a
 * synchronisation unless merge mode is asked for. Further tests cover copying the learner tables
 * with repaired values, the report of copied, skipped, repaired and missing values, rollback on
 * failure, line-break conversion and renaming the single old database file. The fixture points the
 * library folder into its temporary directory, and attachedSchemas shows that no attached old file
 * is left behind.
 */
#include "features/content/legacy_single_db_migration.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/legacy_import/legacy_card_text.h"
#include "features/legacy_import/legacy_tolvadb_importer.h"
#include "features/legacy_import/legacy_tolvadb_locator.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/storage/app_directories.h"
#include "features/course_database/settings_repository.h"
#include "features/course_database/db_test_support.h"

#include <QDir>
#include <QFile>

using namespace tolva;
using namespace tolva::test;

namespace {

// An old card_stat: the current columns with the loose types the old files had.
const QString kOldCardStatTable = QStringLiteral(
    "CREATE TABLE card_stat (card_id INTEGER, firstViewTime REAL, previousInterval REAL, interval REAL, previousDue REAL, "
    "due REAL, isDue, previousEFactor REAL, eFactor REAL, reponseNb INTEGER, successiveRep INTEGER, thinkingDuration REAL, "
    "totalDuration REAL, averageDuration REAL, nbOK INTEGER, nbKO INTEGER, tState INTEGER, favourite)");

QString oldCardStatRow(int cardId, const QString &isDue, const QString &favourite)
{
    // isDue and favourite are pasted in as SQL literals, so callers pass "'true'" for text or "1"
    // for a number. The other columns are zero, except eFactor 2.5 and tState 1. The two-argument
    // arg() fills %2 and %3 in one pass.
    return QStringLiteral("INSERT INTO card_stat VALUES (%1, 0, 0, 0, 0, 0, %2, 2.5, 2.5, 0, 0, 0, 0, 0, 0, 0, 1, %3)")
        .arg(cardId)
        .arg(isDue, favourite);
}

class LegacyTolvaDbTest : public DbTest {
protected:
    // TearDown clears the override, so later tests do not inherit this test's library folder.
    void SetUp() override { dirs::setLibraryForTests(_dir.filePath(QStringLiteral("library"))); }
    void TearDown() override { dirs::setLibraryForTests({}); }

    QString oldFile(const QString &name, const QStringList &statements)
    {
        raw(name, statements);
        return path(name);
    }
    QStringList attachedSchemas(AppDatabase &db)
    {
        QStringList names;
        for (const auto &row : select(db, QStringLiteral("PRAGMA database_list")))
            if (row.textValue(QStringLiteral("name")) != QLatin1String("temp"))
                names << row.textValue(QStringLiteral("name"));
        return names;
    }
};

TEST_F(LegacyTolvaDbTest, FinderListsTheCourseFilesNewestFirst)
{
    const QString folder = _dir.filePath(QStringLiteral("library/LocalDatabase"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDateTime today = QDateTime::currentDateTime();
    const auto touch = [&](const char *name, QDateTime time) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    };
    // The plain file is one day older than the other two. For the course "en", "tolvaDB_en-varco"
    // is not a candidate, so the newest-first result is tolvaDB_en, then tolvaDB, as absolute
    // paths.
    touch("tolvaDB", today.addDays(-1));
    touch("tolvaDB_en", today);
    touch("tolvaDB_en-varco", today);
    const auto names = [](const QStringList &paths) {
        QStringList out;
        for (const auto &p : paths)
            out << QFileInfo(p).fileName();
        return out;
    };
    EXPECT_EQ(names(findLegacyTolvaDbs(Course(QStringLiteral("en")))), (QStringList{"tolvaDB_en", "tolvaDB"}));
    EXPECT_TRUE(QFileInfo(findLegacyTolvaDbs(Course(QStringLiteral("en"))).front()).isAbsolute());

    // The same time keeps the candidate order: the edition's file before the plain one.
    touch("tolvaDB_en-lite", today);
    // All three files share a time here, and the order falls back to candidate order: the "-lite"
    // edition, then the course file, then the plain file.
    EXPECT_EQ(names(findLegacyTolvaDbs(Course(QStringLiteral("en")))), (QStringList{"tolvaDB_en-lite", "tolvaDB_en", "tolvaDB"}));
    // A specialised course never looks at "tolvaDB".
    EXPECT_EQ(names(findLegacyTolvaDbs(Course(QStringLiteral("en"), kBusinessSpecialization))), (QStringList{"tolvaDB_en-varco"}));
    // A course with no file, or a code holding a path, gives an empty list.
    // findSpecializedLegacyDbs returns bare file names, not paths.
    EXPECT_EQ(findLegacyTolvaDbs(Course(QStringLiteral("it"))), QStringList{});
    EXPECT_EQ(findLegacyTolvaDbs(Course(QStringLiteral("../x"))), QStringList{});
    EXPECT_EQ(findSpecializedLegacyDbs(), QStringList{"tolvaDB_en-varco"});

    dirs::setLibraryForTests(_dir.filePath(QStringLiteral("nowhere")));
    EXPECT_EQ(findLegacyTolvaDbs(Course(QStringLiteral("en"))), QStringList{});
}

TEST_F(LegacyTolvaDbTest, ProbeTellsWhetherAnOldFileWasSynchronised)
{
    struct Case {
        const char *name;
        QStringList statements;
        LegacySyncProbe expected;
    };
    const QString table = QStringLiteral("CREATE TABLE sync_info (last_sync TIMESTAMP)");
    // Expected results: no table, no rows, 0 and unparseable text give a date-less probe. Text '1'
    // and -1 mean a synchronisation is pending. With two rows the date is 1700000000, and numeric
    // text such as '1700000000.5' is parsed. The last file name holds an apostrophe.
    const std::vector<Case> cases{
        {"no_table", {QStringLiteral("CREATE TABLE t (x)")}, LegacySyncDate{}},
        {"empty", {table}, LegacySyncDate{}},
        {"pending", {table, QStringLiteral("INSERT INTO sync_info VALUES ('1')")}, LegacySyncPending{}},
        {"pending_negative", {table, QStringLiteral("INSERT INTO sync_info VALUES (-1)")}, LegacySyncPending{}},
        {"zero", {table, QStringLiteral("INSERT INTO sync_info VALUES (0)")}, LegacySyncDate{}},
        {"date", {table, QStringLiteral("INSERT INTO sync_info VALUES (1700000000), (1600000000)")}, LegacySyncDate{1700000000.0}},
        {"text_date", {table, QStringLiteral("INSERT INTO sync_info VALUES ('1700000000.5')")}, LegacySyncDate{1700000000.5}},
        {"garbage_text", {table, QStringLiteral("INSERT INTO sync_info VALUES ('soon')")}, LegacySyncDate{}},
        {"it's here", {table, QStringLiteral("INSERT INTO sync_info VALUES (42)")}, LegacySyncDate{42.0}},
    };
    auto db = openDb();
    for (const auto &c : cases) {
        const QString file = oldFile(QString::fromLatin1(c.name), c.statements);
        const LegacySyncProbe probe = awaitTask(probeLegacySync(db, file));
        EXPECT_EQ(probe.index(), c.expected.index()) << c.name;
        if (const auto *date = std::get_if<LegacySyncDate>(&probe))
            EXPECT_EQ(date->lastSync, std::get<LegacySyncDate>(c.expected).lastSync) << c.name;
        // Each probe, whatever its result, leaves only main attached.
        EXPECT_EQ(attachedSchemas(*db), QStringList{"main"}) << c.name;
    }

    QFile garbage(path(QStringLiteral("garbage")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    // A file of 4096 'x' bytes cannot be opened as a database, so the probe reports it unreadable
    // and still detaches.
    EXPECT_TRUE(std::holds_alternative<LegacySyncUnreadable>(awaitTask(probeLegacySync(db, garbage.fileName()))));
    EXPECT_EQ(attachedSchemas(*db), QStringList{"main"});
}

TEST_F(LegacyTolvaDbTest, ImportIsRefusedIntoADatabaseWithProgressOrASynchronisation)
{
    const QString file = oldFile(QStringLiteral("tolvaDB_en"), {kOldCardStatTable, oldCardStatRow(7, "1", "0")});
    auto db = openDb();
    // A fresh database accepts an import. A sync_info row, a learner card or a card_stat row each
    // make it refuse, and each is removed before the next check.
    EXPECT_TRUE(awaitTask(canImportInto(db)));
    exec(*db, QStringLiteral("CREATE TABLE IF NOT EXISTS sync_info (last_sync TIMESTAMP)"));
    exec(*db, QStringLiteral("INSERT INTO sync_info (last_sync) VALUES (1700000000)"));
    EXPECT_FALSE(awaitTask(canImportInto(db)));
    exec(*db, QStringLiteral("DELETE FROM sync_info"));
    exec(*db, QStringLiteral("INSERT INTO user_card (id, en) VALUES (90000001, 'mine')"));
    EXPECT_FALSE(awaitTask(canImportInto(db)));
    exec(*db, QStringLiteral("DELETE FROM user_card WHERE id = 90000001"));
    exec(*db, QStringLiteral("INSERT INTO card_stat SELECT * FROM (SELECT 1, 0, 0, 0, 0, 0, 0, 2.5, 2.5, 0, 0, 0, 0, 0, 0, 0, 1, NULL)"));
    EXPECT_FALSE(awaitTask(canImportInto(db)));

    // In the default mode, the refused import returns an empty report, and the database keeps its
    // single card_stat row.
    const LegacyImportReport report = awaitTask(importLegacyTolvaDb(db, QStringLiteral("en"), file, QStringLiteral("fr")));
    EXPECT_FALSE(report.didImport());
    EXPECT_TRUE(report.copiedRows.empty() && report.skippedRows.empty() && report.normalisedValues.empty() &&
                report.missingColumns.empty());
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM card_stat")), 1);
}

TEST_F(LegacyTolvaDbTest, ImportCopiesTheLearnerTablesAndReportsWhatItLostOrRepaired)
{
    // The apostrophe in the folder would break a statement that quoted the path itself.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("l'ancien"))));
    // Old stat has seven rows, two with id 1, so one is skipped. Columns the current schema lacks
    // (old_note, and one whose name holds a double quote) are counted in missingColumns. Of the
    // card_stat rows, five hold text flags and are counted as normalised.
    const QString file = oldFile(
        QStringLiteral("l'ancien/tolvaDB_en"),
        {kOldCardStatTable, oldCardStatRow(1, "'true'", "'true'"), oldCardStatRow(2, "'false'", "'false'"),
         oldCardStatRow(3, "'null'", "'null'"), oldCardStatRow(4, "'undefined'", "'undefined'"), oldCardStatRow(5, "''", "''"),
         oldCardStatRow(6, "3", "3"),
         // The same key twice: one row is copied.
         QStringLiteral("CREATE TABLE stat (id INTEGER, date REAL, name TEXT, value TEXT, old_note TEXT)"),
         QStringLiteral("INSERT INTO stat VALUES (1, 1.0, 'a', 'x', 'n1'), (1, 2.0, 'b', 'y', 'n2'), (2, 3.0, 'c', 'z', 'n3'), "
                        "(3, 4.0, 'd', 'w', 'n4'), (4, 5.0, 'e', 'v', ''), (5, 6.0, 'f', 'u', 'n5'), (6, 7.0, 'g', 't', 'n6')"),
         // A column whose name holds a double quote, and the learner's cards with their encodings.
         QStringLiteral("CREATE TABLE user_card (id INTEGER PRIMARY KEY, card_stat_id INTEGER, en TEXT, txt_en TEXT, fr TEXT, "
                        "txt_fr TEXT, level INTEGER, \"we\"\"ird\" TEXT)"),
         QStringLiteral("INSERT INTO user_card VALUES (90000000, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
                        "(90000001, NULL, 'caf%C3%A9', NULL, 'pause', NULL, 1, 'x'), "
                        "(90000002, NULL, NULL, NULL, 'rien', NULL, 1, NULL)"),
         QStringLiteral("CREATE TABLE variable (name TEXT, value TEXT)"),
         QStringLiteral("INSERT INTO variable VALUES ('Level', '3')"),
         QStringLiteral("CREATE TABLE sync_info (last_sync TIMESTAMP)"),
         QStringLiteral("INSERT INTO sync_info VALUES (1700000000)")});

    auto db = openDb();
    // Card 90000001 already exists, and user_category has a row that the old file does not have.
    exec(*db, QStringLiteral("INSERT INTO card (id, original) VALUES (1, 'one'), (90000001, 'old')"));
    exec(*db, QStringLiteral("INSERT INTO user_category (id, name) VALUES (5, 'mine')"));
    const LegacyImportReport report = awaitTask(importLegacyTolvaDb(db, QStringLiteral("en"), file, QStringLiteral("fr")));

    EXPECT_TRUE(report.didImport());
    using Map = std::vector<std::pair<QString, int>>;
    EXPECT_EQ(report.copiedRows, (Map{{"card_stat", 6}, {"stat", 6}, {"user_card", 3}, {"user_category", 0}, {"variable", 1},
                                      {"user_variable", 0}, {"new_elem", 0}, {"sync_info", 1}}));
    EXPECT_EQ(report.skippedRows, (Map{{"stat", 1}}));
    EXPECT_EQ(report.rowsSkipped(), 1);
    EXPECT_EQ(report.normalisedValues, (Map{{"card_stat.isDue", 5}, {"card_stat.favourite", 5}}));
    EXPECT_EQ(report.missingColumns, (Map{{"stat.old_note", 6}, {"user_card.we\"ird", 1}}));
    // The report text lists the copied counts in table order, then the repaired values, the
    // skipped rows and the missing columns, with French labels.
    EXPECT_EQ(report.text(), QStringLiteral("card_stat 6, stat 6, user_card 3, user_category 0, variable 1, user_variable 0, "
                                            "new_elem 0, sync_info 1 ; normalisées {card_stat.isDue: 5, card_stat.favourite: 5} ; "
                                            "lignes ignorées {stat: 1} ; colonnes absentes {stat.old_note: 6, user_card.we\"ird: 1}"));

    // true, false, null, undefined, "" and 3: NOT NULL isDue defaults to 0, favourite to NULL.
    const auto stats = select(*db, QStringLiteral("SELECT isDue, favourite FROM card_stat ORDER BY card_id"));
    ASSERT_EQ(stats.size(), 6u);
    // Expected (isDue, favourite) per card: 'true' gives (1, 1), 'false' gives (0, 0), 'null',
    // 'undefined' and '' give (0, NULL), and the number 3 gives (1, 1).
    const std::vector<std::pair<qint64, std::optional<qint64>>> expected{{1, 1}, {0, 0}, {0, {}}, {0, {}}, {0, {}}, {1, 1}};
    for (size_t i = 0; i < stats.size(); ++i) {
        EXPECT_EQ(stats[i].at(0).integer(), expected[i].first) << i;
        EXPECT_EQ(stats[i].at(1).isNull() ? std::nullopt : std::optional<qint64>(stats[i].at(1).integer()), expected[i].second) << i;
    }
    // A table the old file lacks keeps its rows.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM user_category WHERE name = 'mine'")), 1);
    // The learner's card became a card row of its own, decoded; the card with a state is relinked.
    const auto card = select(*db, QStringLiteral("SELECT original, translation, linked_card FROM card WHERE id = 90000001"));
    // The percent-encoded UTF-8 'caf%C3%A9' is decoded to "café", the translation comes from the
    // fr column and linked_card names the learner card. Card 90000002 has no en text, so it gets
    // no card row.
    EXPECT_EQ(card.at(0).optText(QStringLiteral("original")), QStringLiteral("café"));
    EXPECT_EQ(card.at(0).optText(QStringLiteral("translation")), QStringLiteral("pause"));
    EXPECT_EQ(card.at(0).optText(QStringLiteral("linked_card")), QStringLiteral("90000001"));
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM card WHERE id = 90000002")), 0);
    // count() reads the first column of the first row, so this shows card 1 is now linked to
    // card_stat 1.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT card_stat_id FROM card WHERE id = 1")), 1);
    EXPECT_EQ(attachedSchemas(*db), QStringList{"main"});
}

TEST_F(LegacyTolvaDbTest, MissingOrNullNumbersBecomeZeroInsteadOfLosingTheState)
{
    // An older layout without the duration columns, and a NULL count.
    const QString file = oldFile(
        QStringLiteral("tolvaDB_en"),
        {QStringLiteral("CREATE TABLE card_stat (card_id INTEGER, firstViewTime REAL, previousInterval REAL, interval REAL, "
                        "previousDue REAL, due REAL, isDue, previousEFactor REAL, eFactor REAL, reponseNb INTEGER, "
                        "successiveRep INTEGER, nbOK INTEGER, nbKO INTEGER, tState INTEGER)"),
         QStringLiteral("INSERT INTO card_stat VALUES (1, 5, 0, 1, 0, 9, 1, 2.5, 2.5, 3, 1, 2, NULL, 1), "
                        "(2, 6, 0, 2, 0, 8, 0, 2.5, 2.6, 4, 2, 3, 1, 2)"),
         QStringLiteral("CREATE TABLE user_variable (name TEXT, type TEXT, value TEXT)"),
         QStringLiteral("INSERT INTO user_variable VALUES ('goal', 'int', '20')")});
    auto db = openDb();
    const LegacyImportReport report = awaitTask(importLegacyTolvaDb(db, QStringLiteral("en"), file, QStringLiteral("fr")));

    using Map = std::vector<std::pair<QString, int>>;
    EXPECT_EQ(report.copiedRows.front(), (std::pair<QString, int>{"card_stat", 2}));
    EXPECT_TRUE(report.skippedRows.empty());
    // Columns missing from this older layout are filled with 0 and counted once per row (2 each).
    // The single NULL nbKO becomes 0 and is counted once. user_variable rows get
    // last_modified_date 0.
    EXPECT_EQ(report.normalisedValues, (Map{{"card_stat.thinkingDuration", 2}, {"card_stat.totalDuration", 2},
                                            {"card_stat.averageDuration", 2}, {"card_stat.nbKO", 1},
                                            {"user_variable.last_modified_date", 1}}));
    const auto stats = select(*db, QStringLiteral("SELECT card_id, due, eFactor, nbOK, nbKO, totalDuration FROM card_stat ORDER BY card_id"));
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[0].realValue("due"), 9.0);
    EXPECT_EQ(stats[0].intValue("nbOK"), 2);
    EXPECT_EQ(stats[0].intValue("nbKO"), 0);
    EXPECT_EQ(stats[0].realValue("totalDuration"), 0.0);
    EXPECT_EQ(stats[1].realValue("eFactor"), 2.6);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM user_variable WHERE name = 'goal' AND last_modified_date = 0")), 1);
}

// A later build tries again a file whose import lost rows: the database holds what that import
// brought and what the learner did since; only the rows it lacks are added.
TEST_F(LegacyTolvaDbTest, ANewTryAfterLostRowsAddsOnlyWhatIsMissing)
{
    // The old file holds cards 1, 2 and 3, the variables Level and goal, marks for cards 1 and 2,
    // and an older sync. The database already has card 1 answered (reponseNb 9), card 50, Level 5
    // and a newer sync.
    const QString file = oldFile(QStringLiteral("tolvaDB_en"),
                                 {kOldCardStatTable, oldCardStatRow(1, "1", "0"), oldCardStatRow(2, "1", "0"), oldCardStatRow(3, "0", "1"),
                                  QStringLiteral("CREATE TABLE variable (name TEXT, value TEXT)"),
                                  QStringLiteral("INSERT INTO variable VALUES ('Level', '3'), ('goal', '20')"),
                                  QStringLiteral("CREATE TABLE new_elem (table_name TEXT, id TEXT)"),
                                  QStringLiteral("INSERT INTO new_elem VALUES ('card_stat', '1'), ('card_stat', '2')"),
                                  QStringLiteral("CREATE TABLE sync_info (last_sync TIMESTAMP)"),
                                  QStringLiteral("INSERT INTO sync_info VALUES (1600000000)")});
    auto db = openDb();
    // Card 1 came with the first import and was answered since; card 50 was learnt since.
    exec(*db, QStringLiteral("INSERT INTO card_stat SELECT * FROM (SELECT 1, 0, 0, 0, 0, 0, 0, 2.5, 2.5, 9, 0, 0, 0, 0, 0, 0, 1, NULL)"));
    exec(*db, QStringLiteral("INSERT INTO card_stat SELECT * FROM (SELECT 50, 0, 0, 0, 0, 0, 0, 2.5, 2.5, 1, 0, 0, 0, 0, 0, 0, 1, NULL)"));
    exec(*db, QStringLiteral("INSERT INTO variable (name, value) VALUES ('Level', '5')"));
    exec(*db, QStringLiteral("CREATE TABLE IF NOT EXISTS sync_info (last_sync TIMESTAMP)"));
    exec(*db, QStringLiteral("INSERT INTO sync_info VALUES (1800000000)"));

    // Without the merge, a filled database is left alone.
    EXPECT_FALSE(awaitTask(importLegacyTolvaDb(db, QStringLiteral("en"), file, QStringLiteral("fr"))).didImport());

    const LegacyImportReport report =
        awaitTask(importLegacyTolvaDb(db, QStringLiteral("en"), file, QStringLiteral("fr"), LegacyImportMode::mergeIntoFilled));
    // The rows added are marked for the synchronisation by the database itself (new_elem).
    using Map = std::vector<std::pair<QString, int>>;
    // The last copied entry is left out of this comparison. The merge adds only cards 2 and 3 and
    // the goal variable.
    EXPECT_EQ(Map(report.copiedRows.begin(), report.copiedRows.end() - 1),
              (Map{{"card_stat", 2}, {"stat", 0}, {"user_card", 0}, {"user_category", 0}, {"variable", 1}, {"user_variable", 0}}));
    EXPECT_TRUE(report.skippedRows.empty());
    const qint64 marks = count(*db, QStringLiteral("SELECT COUNT(*) FROM new_elem"));
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM card_stat")), 4);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT reponseNb FROM card_stat WHERE card_id = 1")), 9) << "the learner's row wins";
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE card_id IN (2, 3, 50)")), 3);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT CAST(value AS INTEGER) FROM variable WHERE name = 'Level'")), 5);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT CAST(value AS INTEGER) FROM variable WHERE name = 'goal'")), 20);
    // After the merge, each (table, id) is marked once. Cards 1, 2, 3 and 50 and the goal variable
    // are marked, and only the newer sync_info row remains.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM new_elem GROUP BY table_name, id HAVING COUNT(*) > 1)")), 0)
        << "no mark twice";
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM new_elem WHERE table_name = 'card_stat' AND id IN ('1', '2', '3', '50')")), 4);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM new_elem WHERE table_name = 'variable' AND id = 'goal'")), 1);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sync_info WHERE last_sync = 1800000000")), 1);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM sync_info")), 1) << "the database's own synchronisation stands";
    EXPECT_EQ(attachedSchemas(*db), QStringList{"main"});

    // Once more: nothing is missing any more.
    const LegacyImportReport again =
        awaitTask(importLegacyTolvaDb(db, QStringLiteral("en"), file, QStringLiteral("fr"), LegacyImportMode::mergeIntoFilled));
    // A second merge copies no card_stat rows and adds no marks.
    EXPECT_EQ(again.copiedRows.front(), (std::pair<QString, int>{"card_stat", 0}));
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM card_stat")), 4);
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM new_elem")), marks);
}

TEST_F(LegacyTolvaDbTest, AFailedImportRollsBackAndDetaches)
{
    const QString file = oldFile(QStringLiteral("tolvaDB_en"), {kOldCardStatTable, oldCardStatRow(1, "1", "0"),
                                                               QStringLiteral("CREATE TABLE stat (id INTEGER, name TEXT)"),
                                                               QStringLiteral("INSERT INTO stat VALUES (1, 'a')")});
    auto db = openDb();
    // The trigger aborts the first insert into stat. The error text carries its message, card_stat
    // is back to zero rows and the old file is detached.
    exec(*db, QStringLiteral("CREATE TRIGGER refuse_stat BEFORE INSERT ON stat BEGIN SELECT RAISE(ABORT, 'refusé'); END"));
    const auto error = captureError([&] { awaitTask(importLegacyTolvaDb(db, QStringLiteral("en"), file, QStringLiteral("fr"))); });
    EXPECT_TRUE(error.text.contains(QStringLiteral("refusé"))) << error.text.toStdString();
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM card_stat")), 0);
    EXPECT_EQ(attachedSchemas(*db), QStringList{"main"});

    // Codes that are not two lower-case letters never reach a statement.
    const auto refused = captureError([&] { awaitTask(importLegacyTolvaDb(db, QStringLiteral("en\""), file, QStringLiteral("fr"))); });
    EXPECT_EQ(refused.typeName, QStringLiteral("ArgumentError"));
}

TEST(LegacyCardText, LineBreaksBecomeBreakTags)
{
    // "\r\n", a lone "\r" and a lone "\n" each become one tag, so two newlines in a row give two
    // tags.
    EXPECT_EQ(withLegacyBreakTags(QStringLiteral("a\r\nb\rc\nd\n\ne")), QStringLiteral("a<br />b<br />c<br />d<br /><br />e"));
    EXPECT_EQ(withLegacyBreakTags(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST_F(LegacyTolvaDbTest, TheSingleFileTakesThePerCourseNameOfItsLanguage)
{
    const QString docs = dirs::documents();
    ASSERT_TRUE(QDir().mkpath(docs));
    const QString single = docs + QStringLiteral("/quendrel.db");
    {
        auto old = std::make_shared<AppDatabase>(DatabaseConnection::openFile(single));
        // The single file records 'it' as the learning language, which picks the target name
        // quendrel_it.
        exec(*old, QStringLiteral("INSERT INTO local_param (name, value) VALUES ('current_learning_lang', 'it')"));
        awaitTask(old->close());
    }
    // Another connection keeps the file open, so its companions outlive the migration's own.
    sqlite3 *holder = nullptr;
    // The holder puts the file in WAL mode and reads it, so the -wal and -shm files exist; the
    // loop shows all three are renamed to the per-language name.
    ASSERT_EQ(sqlite3_open(single.toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA journal_mode=WAL; SELECT COUNT(*) FROM local_param", nullptr, nullptr, nullptr), SQLITE_OK);
    auto keychain = std::make_shared<MemoryKeychain>();
    auto store = std::make_shared<GlobalParamStore>(keychain);
    LogCapture log;
    awaitTask(migrateLegacySingleDatabaseIfNeeded(store));
    for (const char *suffix : {".db", ".db-wal", ".db-shm"}) {
        EXPECT_FALSE(QFile::exists(docs + QStringLiteral("/quendrel") + QLatin1String(suffix))) << suffix;
        EXPECT_TRUE(QFile::exists(docs + QStringLiteral("/quendrel_it") + QLatin1String(suffix))) << suffix;
    }
    sqlite3_close(holder);
    EXPECT_TRUE(log.contains(QStringLiteral("db"), QStringLiteral("Base legacy migrée : quendrel.db → quendrel_it.db")));
    EXPECT_EQ(awaitTask(LanguageChoiceKeys(*store).currentLearningLanguage()), QStringLiteral("it"));

    // A target that exists already: the single file stays where it is.
    ASSERT_TRUE(QFile::copy(docs + QStringLiteral("/quendrel_it.db"), single));
    awaitTask(migrateLegacySingleDatabaseIfNeeded(store));
    EXPECT_TRUE(QFile::exists(single));
    for (const char *name : {"quendrel.db", "quendrel_it.db", "quendrel_it.db-shm", "quendrel_it.db-wal"})
        QFile::remove(docs + QLatin1Char('/') + QLatin1String(name));
}

} // namespace
