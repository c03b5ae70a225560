#include "core/clock.h"
#include "features/course_database/app_database.h"
#include "core/database/database_errors.h"
#include "core/log.h"
#include "features/course_database/db_test_support.h"
#include "features/sync/sync_controller.h"
#include "support/file_modes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <map>

#include <sys/stat.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// What sqlite_master holds for a database made from nothing: SQLite keeps each creating
// statement without its IF NOT EXISTS and final semicolon.
const std::map<QString, QString> kExpectedSchema = {
    {"card",
     R"(CREATE TABLE "card" ("id" INTEGER NOT NULL, "card_stat_id" INTEGER NULL, "original" TEXT NULL, "txt_original" TEXT NULL, "translation" TEXT NULL, "txt_translation" TEXT NULL, "trans_original" TEXT NULL, "trans_txt_original" TEXT NULL, "typeCard" TEXT NULL, "usage" TEXT NULL, "flags" TEXT NULL, "genre" TEXT NULL, "image" TEXT NULL, "licence" TEXT NULL, "sound" TEXT NULL, "linked_card" TEXT NULL, "tags" TEXT NULL, "category" TEXT NULL, "level" INTEGER NULL, "row" INTEGER NULL, "phon" TEXT NULL, "pack_id" TEXT NULL, "lvlSpeak" INTEGER NULL, PRIMARY KEY ("id")))"},
    {"card_stat",
     R"(CREATE TABLE "card_stat" ("card_id" INTEGER NOT NULL, "firstViewTime" REAL NOT NULL, "previousInterval" REAL NOT NULL, "interval" REAL NOT NULL, "previousDue" REAL NOT NULL, "due" REAL NOT NULL, "isDue" INTEGER NOT NULL CHECK ("isDue" IN (0, 1)), "previousEFactor" REAL NOT NULL, "eFactor" REAL NOT NULL, "reponseNb" INTEGER NOT NULL, "successiveRep" INTEGER NOT NULL, "thinkingDuration" REAL NOT NULL, "totalDuration" REAL NOT NULL, "averageDuration" REAL NOT NULL, "nbOK" INTEGER NOT NULL, "nbKO" INTEGER NOT NULL, "tState" INTEGER NOT NULL, "favourite" INTEGER NULL CHECK ("favourite" IN (0, 1)), PRIMARY KEY ("card_id")))"},
    {"category",
     R"(CREATE TABLE "category" ("id" TEXT NOT NULL, "name" TEXT NULL, "description" TEXT NULL, "type" TEXT NULL, "father_cat_id" TEXT NULL, "image" TEXT NULL, "priority" INTEGER NULL, "child_count" INTEGER NULL, PRIMARY KEY ("id")))"},
    {"user_card",
     R"(CREATE TABLE "user_card" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "card_stat_id" INTEGER NULL, "en" TEXT NULL, "txt_en" TEXT NULL, "es" TEXT NULL, "txt_es" TEXT NULL, "fr" TEXT NULL, "txt_fr" TEXT NULL, "it" TEXT NULL, "txt_it" TEXT NULL, "de" TEXT NULL, "txt_de" TEXT NULL, "esperanto" TEXT NULL, "txt_esperanto" TEXT NULL, "pt" TEXT NULL, "txt_pt" TEXT NULL, "ru" TEXT NULL, "txt_ru" TEXT NULL, "cn" TEXT NULL, "txt_cn" TEXT NULL, "jp" TEXT NULL, "txt_jp" TEXT NULL, "ko" TEXT NULL, "txt_ko" TEXT NULL, "ar" TEXT NULL, "txt_ar" TEXT NULL, "pl" TEXT NULL, "txt_pl" TEXT NULL, "typeCard" TEXT NULL, "usage" TEXT NULL, "genre" TEXT NULL, "image" TEXT NULL, "licence" TEXT NULL, "sound" TEXT NULL, "linked_card" TEXT NULL, "tags" TEXT NULL, "category" TEXT NULL, "level" INTEGER NULL))"},
    {"user_category",
     R"(CREATE TABLE "user_category" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NULL, "father_cat_id" TEXT NULL, "priority" INTEGER NULL))"},
    {"stat",
     R"(CREATE TABLE "stat" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "date" REAL NULL, "name" TEXT NOT NULL, "value" TEXT NULL))"},
    {"variable", R"(CREATE TABLE "variable" ("name" TEXT NOT NULL, "type" TEXT NULL, "value" TEXT NOT NULL, PRIMARY KEY ("name")))"},
    {"user_variable",
     R"(CREATE TABLE "user_variable" ("name" TEXT NOT NULL, "type" TEXT NULL, "value" TEXT NOT NULL, "last_modified_date" REAL NOT NULL, PRIMARY KEY ("name")))"},
    {"index_card_level", "CREATE INDEX index_card_level ON card (level)"},
    {"index_card_stat_link", "CREATE INDEX index_card_stat_link ON card (card_stat_id)"},
    {"index_card_category", "CREATE INDEX index_card_category ON card (category, level)"},
    {"index_card_tags", "CREATE INDEX index_card_tags ON card (tags)"},
    {"index_card_stat_review", "CREATE INDEX index_card_stat_review ON card_stat (card_id, tState, due)"},
    {"index_category_father", "CREATE INDEX index_category_father ON category (father_cat_id, priority)"},
    {"unified_category_view",
     "CREATE VIEW unified_category_view as select cast((90000000 + id) as text) as id, name, '' as description, '' as type, "
     "father_cat_id, '' as image, priority, 0 as child_count, 1 as is_user_cat from user_category union select id, name, "
     "description, type, father_cat_id, image, priority, child_count, 0 as is_user_cat from category"},
    {"local_param", "CREATE TABLE local_param (name TEXT PRIMARY KEY, value TEXT)"},
    {"sync_info", "CREATE TABLE sync_info (last_sync TIMESTAMP)"},
    {"new_elem", "CREATE TABLE new_elem (table_name TEXT NOT NULL, id TEXT NOT NULL)"},
    {"index_tableName_newElem", "CREATE INDEX index_tableName_newElem on new_elem (table_name)"},
    {"index_card_stat_learn", "CREATE INDEX index_card_stat_learn ON card_stat (tState, firstViewTime)"},
    {"index_card_stat_due", "CREATE INDEX index_card_stat_due ON card_stat (due) WHERE tState >= 0"},
    {"index_card_stat_known", "CREATE INDEX index_card_stat_known ON card_stat (card_id) WHERE tState > -1 OR reponseNb >= 1"},
    {"index_card_stat_mature", "CREATE INDEX index_card_stat_mature ON card_stat (interval) WHERE tState > -1"},
    {"index_card_percent_text",
     "CREATE INDEX index_card_percent_text ON card (id) WHERE linked_card IS NOT NULL AND (instr(coalesce(original, ''), '%') > 0 OR "
     "instr(coalesce(txt_original, ''), '%') > 0 OR instr(coalesce(translation, ''), '%') > 0 OR instr(coalesce(txt_translation, ''), "
     "'%') > 0)"},
    // The search's folded copy, its trigram index (with the index's own tables) and its triggers.
    {"card_search", "CREATE TABLE card_search (id INTEGER PRIMARY KEY, level, original, translation)"},
    {"card_search_pending", "CREATE TABLE card_search_pending (id INTEGER PRIMARY KEY)"},
    {"card_search_index",
     "CREATE VIRTUAL TABLE card_search_index USING fts5(original, translation, content='card_search', content_rowid='id', "
     "tokenize='trigram')"},
    {"card_search_index_data", "CREATE TABLE 'card_search_index_data'(id INTEGER PRIMARY KEY, block BLOB)"},
    {"card_search_index_idx", "CREATE TABLE 'card_search_index_idx'(segid, term, pgno, PRIMARY KEY(segid, term)) WITHOUT ROWID"},
    {"card_search_index_docsize", "CREATE TABLE 'card_search_index_docsize'(id INTEGER PRIMARY KEY, sz BLOB)"},
    {"card_search_index_config", "CREATE TABLE 'card_search_index_config'(k PRIMARY KEY, v) WITHOUT ROWID"},
    {"card_search_inserted",
     "CREATE TRIGGER card_search_inserted AFTER INSERT ON card BEGIN INSERT OR IGNORE INTO card_search_pending (id) VALUES "
     "(new.id); END"},
    {"card_search_updated",
     "CREATE TRIGGER card_search_updated AFTER UPDATE OF id, original, translation, level ON card BEGIN INSERT OR IGNORE INTO "
     "card_search_pending (id) VALUES (old.id); INSERT OR IGNORE INTO card_search_pending (id) VALUES (new.id); END"},
    {"card_search_deleted",
     "CREATE TRIGGER card_search_deleted AFTER DELETE ON card BEGIN INSERT OR IGNORE INTO card_search_pending (id) VALUES "
     "(old.id); END"},
};

// Adds the change-log triggers: for each of six tables, an insert_ and an update_ trigger that
// write the table name and key into new_elem, 12 in all. For example, {"stat", "id"} with "update"
// gives "update_stat", AFTER UPDATE ON stat, inserting ('stat', new.id). card, category and the
// search tables get none.
std::map<QString, QString> expectedWithTriggers()
{
    auto expected = kExpectedSchema;
    const std::pair<const char *, const char *> logged[] = {{"card_stat", "card_id"}, {"stat", "id"},
                                                            {"user_card", "id"}, {"user_category", "id"},
                                                            {"variable", "name"}, {"user_variable", "name"}};
    for (const auto &[t, k] : logged) {
        for (const char *kind : {"update", "insert"}) {
            const QString name = QStringLiteral("%1_%2").arg(QLatin1String(kind), QLatin1String(t));
            // The several-argument arg fills %1 to %4 in one pass, so %3 can appear twice and a
            // substituted name is not scanned again for placeholders.
            expected[name] = QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 BEGIN INSERT INTO new_elem (table_name, id) VALUES ('%3', new.%4); END")
                                 .arg(name, QString::fromLatin1(kind).toUpper(), QLatin1String(t), QLatin1String(k));
        }
    }
    return expected;
}

class AppDatabaseTest : public DbTest {
protected:
    // sql IS NOT NULL drops the automatic indexes of primary keys. The NOT LIKE filter drops
    // SQLite's own tables, such as sqlite_sequence, which AUTOINCREMENT creates.
    std::map<QString, QString> schemaOf(AppDatabase &db)
    {
        std::map<QString, QString> out;
        for (const auto &r : select(db, "SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'"))
            out[r.textValue("name")] = r.textValue("sql");
        return out;
    }
    // Zero on a file that was never set; the tests expect 1 after opening.
    qint64 userVersion(AppDatabase &db) { return select(db, "PRAGMA user_version").at(0).intValue("user_version"); }
    QStringList columnsOf(AppDatabase &db, const QString &table)
    {
        QStringList names;
        for (const auto &r : select(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
            names << r.textValue("name");
        return names;
    }
    // Opens the file if no statement did yet, then closes it.
    void closeDb(AppDatabasePtr &db)
    {
        select(*db, "SELECT 1");
        awaitTask(db->close());
        // Drops the handle so that the variable can take a fresh openDb of the same file.
        db.reset();
    }
};

} // namespace

TEST_F(AppDatabaseTest, ANewFileHoldsTheWholeSchemaTheSeedAndVersionOne)
{
    // The seeded dates and times come from this fixed clock, so the expected rows can name its
    // value.
    auto clock = std::make_shared<FakeClock>(1700000000123);
    LogCapture logs;
    auto db = openDb("new.db", clock);

    // The whole schema, triggers included, must match exactly, with nothing extra.
    EXPECT_EQ(schemaOf(*db), expectedWithTriggers());
    EXPECT_EQ(userVersion(*db), 1);

    std::vector<std::tuple<QString, double, QString>> stats;
    for (const auto &r : select(*db, "SELECT name, date, value FROM stat ORDER BY id"))
        stats.emplace_back(r.textValue("name"), r.realValue("date"), r.textValue("value"));
    const std::vector<std::tuple<QString, double, QString>> expectedStats{
        {"nbCardKnown", 1700000000123.0, "0"}, {"nbCardReviewed", 1700000000123.0, "0"},
        {"dailyAppTime", 1700000000123.0, "0"}, {"nbCardMature", 1700000000123.0, "0"}};
    EXPECT_EQ(stats, expectedStats);

    // Seeded settings: both times are the clock's milliseconds written as text, and the type
    // column is NULL on each row.
    std::map<QString, std::optional<QString>> settings;
    for (const auto &r : select(*db, "SELECT name, type, value FROM variable")) {
        settings[r.textValue("name")] = r.textValue("value");
        EXPECT_TRUE(r.value("type").isNull());
    }
    EXPECT_EQ(settings, (std::map<QString, std::optional<QString>>{
                            {"lastReviewDate", "1700000000123"}, {"nbDayRegularity", "0"}, {"FirstRunTime", "1700000000123"}}));

    // The seed puts one user_card row with id 90000000 and every other column NULL. AUTOINCREMENT
    // then gives the learner's first card 90000001.
    const auto marker = select(*db, "SELECT * FROM user_card");
    ASSERT_EQ(marker.size(), 1u);
    EXPECT_EQ(marker[0].intValue("id"), 90000000);
    for (const auto &c : marker[0].columns())
        EXPECT_TRUE(c == "id" || marker[0].value(c).isNull()) << c.toStdString();

    // Seeded before the change log existed: nothing logged.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM new_elem"), 0);
    // Lets queued events run, so a log record sent during opening reaches the capture before it is
    // checked empty.
    processEvents();
    EXPECT_TRUE(logs.withTag("db").empty());

    // The learner's first card comes after the marker.
    EXPECT_EQ(exec(*db, "INSERT INTO user_card (en) VALUES (?)", {"hello"}).lastInsertRowId, 90000001);
}

TEST_F(AppDatabaseTest, CommitsAreDurableWriteAheadLogWithFullSync)
{
    auto db = openDb();
    EXPECT_EQ(select(*db, "PRAGMA journal_mode").at(0).textValue("journal_mode"), "wal");
    // 2 is FULL. The killed-process test below depends on commits surviving.
    EXPECT_EQ(select(*db, "PRAGMA synchronous").at(0).intValue("synchronous"), 2) << "FULL";
}

TEST_F(AppDatabaseTest, AnOlderFileGetsThePolishColumnsAtTheEndWithoutLogOrSeed)
{
    auto db = openDb("old.db");
    // Makes a current file first, then raw rewrites it into the shape of an earlier release.
    closeDb(db);
    // An earlier release: no pl/txt_pl, and its seed rows long gone.
    raw("old.db", {"ALTER TABLE user_card DROP COLUMN txt_pl", "ALTER TABLE user_card DROP COLUMN pl", "DELETE FROM stat",
                   "DELETE FROM variable", "DROP INDEX index_card_stat_learn", "DROP INDEX index_card_stat_due"});
    LogCapture logs;
    // Reopening puts back the two learning indexes and the Polish columns without a "db" log line
    // and without reseeding. In the next test a missing index_card_tags is logged as a repair and
    // the seed runs.
    db = openDb("old.db");
    for (const char *index : {"index_card_stat_learn", "index_card_stat_due"})
        EXPECT_EQ(schemaOf(*db)[index], kExpectedSchema.at(index)) << "the learning indexes are added too";
    const QStringList columns = columnsOf(*db, "user_card");
    // The 36 other columns, then pl and txt_pl at the end, where ALTER TABLE ADD COLUMN puts them,
    // not at their kExpectedSchema position.
    ASSERT_EQ(columns.size(), 38);
    EXPECT_EQ(columns.mid(36), QStringList({"pl", "txt_pl"}));
    EXPECT_EQ(count(*db, "SELECT count(*) FROM stat"), 0) << "no seed: nothing was created";
    EXPECT_EQ(count(*db, "SELECT count(*) FROM variable"), 0);
    processEvents();
    EXPECT_TRUE(logs.withTag("db").empty());
}

TEST_F(AppDatabaseTest, AMissingIndexIsCreatedLoggedAndTheSeedFillsOnlyWhatIsMissing)
{
    // Created at 1000 and reopened at 2000, so a value rewritten by the seed would show the later
    // time.
    auto clock = std::make_shared<FakeClock>(1000);
    auto db = openDb("repair.db", clock);
    closeDb(db);
    // Removes an index and a seeded setting, and changes a seeded stat's date to 5.
    raw("repair.db", {"DROP INDEX index_card_tags", "DELETE FROM variable WHERE name = 'nbDayRegularity'",
                      "UPDATE stat SET date = 5 WHERE name = 'nbCardKnown'"});
    clock->set(2000);
    LogCapture logs;
    db = openDb("repair.db", clock);
    EXPECT_EQ(schemaOf(*db), expectedWithTriggers());
    processEvents();
    const auto lines = logs.withTag("db");
    ASSERT_EQ(lines.size(), 1u);
    // The repair names the object it created and is logged at Error level.
    EXPECT_EQ(lines[0].message, "schema repaired: (index_card_tags)");
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    // The seed ran: the deleted setting is back, nothing that existed was added or changed.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM stat"), 4);
    // The seed added nothing to stat and left the edited date 5 as it was.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM stat WHERE name = 'nbCardKnown' AND date = 5"), 1);
    // FirstRunTime keeps the first opening's 1000, while the deleted nbDayRegularity comes back
    // with its seed value.
    EXPECT_EQ(select(*db, "SELECT value FROM variable WHERE name = 'FirstRunTime'").at(0).textValue("value"), "1000");
    EXPECT_EQ(select(*db, "SELECT value FROM variable WHERE name = 'nbDayRegularity'").at(0).textValue("value"), "0");
    // Written while the triggers existed: the restored setting is in the change log.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM new_elem WHERE table_name = 'variable' AND id = 'nbDayRegularity'"), 1);
}

TEST_F(AppDatabaseTest, AFileMadeBeforeTheSynchronisationTableReadsAsNeverSynchronised)
{
    struct Case {
        const char *name;
        QStringList before;         // what the file held, written by an earlier build or exchange
        std::vector<QString> rows;  // sync_info after the next opening
        bool first;                 // the next exchange is a first one
    };
    // A missing sync_info table reads as never synchronised, and so does a last_sync of 0. A
    // stored time means the next exchange is not a first one.
    const Case cases[] = {
        {"never synchronised, from a build that made the table at the first exchange", {"DROP TABLE IF EXISTS sync_info"}, {}, true},
        {"synchronised", {"INSERT INTO sync_info (last_sync) VALUES ('1700000000000')"}, {"1700000000000"}, false},
        {"a first exchange that did not finish", {"INSERT INTO sync_info (last_sync) VALUES (0)"}, {"0"}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The first 12 characters keep each case's file apart: "never synchr.db",
        // "synchronised.db" and "a first exch.db".
        const QString file = QString::fromLatin1(k.name).left(12) + QStringLiteral(".db");
        auto db = openDb(file);
        closeDb(db);
        raw(file, k.before);
        LogCapture logs;
        // Reopening makes sync_info again where it was dropped, with no row.
        db = openDb(file);
        std::vector<QString> rows;
        // The CAST gives the same text whether last_sync was stored as a number or as text.
        for (const auto &r : select(*db, "SELECT CAST(last_sync AS TEXT) AS s FROM sync_info"))
            rows.push_back(r.textValue("s"));
        EXPECT_EQ(rows, k.rows);
        EXPECT_EQ(awaitTask(isFirstSynchronisation(db)), k.first);
        processEvents();
        EXPECT_TRUE(logs.withTag("db").empty()) << "a file that never synchronised is not a damaged one";
        closeDb(db);
    }
}

TEST_F(AppDatabaseTest, ObjectsThatExistUnderTheirNameAreLeftAsTheyAre)
{
    // Creates odd.db before any opening, with four objects whose names the schema uses but whose
    // definitions differ. One is a trigger named insert_stat that sits on new_elem.
    raw("odd.db", {"CREATE VIEW unified_category_view AS SELECT 1 AS x", "CREATE TABLE local_param (k TEXT)",
                   "CREATE TABLE new_elem (table_name TEXT, id TEXT, extra TEXT)",
                   "CREATE TRIGGER insert_stat AFTER INSERT ON new_elem BEGIN SELECT 1; END"});
    auto db = openDb("odd.db");
    const auto schema = schemaOf(*db);
    // The opening left each of these definitions in place and still created card from
    // kExpectedSchema.
    EXPECT_EQ(schema.at("unified_category_view"), "CREATE VIEW unified_category_view AS SELECT 1 AS x");
    EXPECT_EQ(schema.at("local_param"), "CREATE TABLE local_param (k TEXT)");
    EXPECT_EQ(schema.at("insert_stat"), "CREATE TRIGGER insert_stat AFTER INSERT ON new_elem BEGIN SELECT 1; END");
    EXPECT_EQ(schema.at("card"), kExpectedSchema.at("card"));
}

TEST_F(AppDatabaseTest, AFileThatIsNotADatabaseFailsWithItsNameAndIsNotTouched)
{
    // 6600 bytes of text. The file is not empty, so it cannot pass for a new database.
    QByteArray junk;
    for (int i = 0; i < 200; ++i)
        junk += "these are notes, not a database. ";
    {
        QFile f(path("notes.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    auto db = openDb("notes.db");
    // Tried twice: the second statement fails in the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            select(*db, "SELECT 1");
            FAIL() << "opened a file that is not a database";
        } catch (const DatabaseOpenError &e) {
            EXPECT_TRUE(e.text().contains(path("notes.db"))) << e.text().toStdString();
        }
    }
    // The file still holds exactly the text written above.
    QFile f(path("notes.db"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
    // No -wal file either, so the failed opening wrote nothing beside the file.
    EXPECT_FALSE(QFile::exists(path("notes.db-wal")));
}

TEST_F(AppDatabaseTest, ALinkOrAPipeInTheDatabasesPlaceIsRefusedAndNothingIsWrittenThroughIt)
{
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("elsewhere.db"));
    // A symbolic link to a file, not yet created, in another temporary folder, and a named pipe
    // from mkfifo. Each sits where a database file would go.
    ASSERT_TRUE(QFile::link(target, path("linked.db")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.db")).constData(), 0600), 0);
    for (const char *name : {"linked.db", "pipe.db"}) {
        SCOPED_TRACE(name);
        auto db = openDb(QString::fromLatin1(name));
        EXPECT_THROW(select(*db, "SELECT 1"), DatabaseOpenError);
    }
    // The link's target was never created.
    EXPECT_FALSE(QFile::exists(target)) << "the database was created through the link";
}

TEST_F(AppDatabaseTest, ADamagedDatabaseFailsWithItsNameAndIsNotTouched)
{
    // Where the damage is, and whether the opening finds it. The opening reads the schema and
    // the first and last pages of each table and index; damage deeper inside is found by the
    // statement that reaches it.
    enum class Place { Schema, FirstCardPage, LastCardPage, FirstIndexPage, MiddleCardPage };
    // The first four kinds of damage must fail at opening. The middle card page fails only when a
    // statement reads it.
    const std::pair<Place, bool> cases[] = {{Place::Schema, true},
                                            {Place::FirstCardPage, true},
                                            {Place::LastCardPage, true},
                                            {Place::FirstIndexPage, true},
                                            {Place::MiddleCardPage, false}};
    for (const auto &[place, atOpening] : cases) {
        SCOPED_TRACE(int(place));
        const QString name = QStringLiteral("damaged_%1.db").arg(int(place));
        auto db = openDb(name);
        Batch batch;
        // 2000 cards spread card and index_card_level over many leaf pages, so the first, last and
        // middle leaves differ.
        for (int i = 1; i <= 2000; ++i)
            batch.insert(CardsCompanion().set("id", i).set("original", QStringLiteral("card text number %1").arg(i)).set("level", i % 6));
        awaitTask(db->batch(std::move(batch)));
        // Closed before the raw edits below, so the file holds every committed page.
        closeDb(db);

        // The page to damage, found with SQLite's own page list.
        int page = 1;
        {
            // Opened with the plain SQLite API, so this inspection runs none of the application's
            // opening steps.
            sqlite3 *raw = nullptr;
            ASSERT_EQ(sqlite3_open(path(name).toUtf8().constData(), &raw), SQLITE_OK);
            const char *sql = nullptr;
            switch (place) {
            case Place::Schema:
                // The page stays 1 for the schema. This statement only gives the step below a row.
                sql = "SELECT 1";
                break;
            case Place::FirstCardPage:
                // dbstat lists each page with its b-tree path. Ordering the leaves by path picks
                // the first leaf, DESC picks the last, and an OFFSET of half the leaf count picks
                // a middle one.
                sql = "SELECT pageno FROM dbstat WHERE name = 'card' AND pagetype = 'leaf' ORDER BY path LIMIT 1";
                break;
            case Place::LastCardPage:
                sql = "SELECT pageno FROM dbstat WHERE name = 'card' AND pagetype = 'leaf' ORDER BY path DESC LIMIT 1";
                break;
            case Place::FirstIndexPage:
                sql = "SELECT pageno FROM dbstat WHERE name = 'index_card_level' AND pagetype = 'leaf' ORDER BY path LIMIT 1";
                break;
            case Place::MiddleCardPage:
                sql = "SELECT pageno FROM dbstat WHERE name = 'card' AND pagetype = 'leaf' ORDER BY path "
                      "LIMIT 1 OFFSET (SELECT count(*) / 2 FROM dbstat WHERE name = 'card' AND pagetype = 'leaf')";
                break;
            }
            sqlite3_stmt *stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
            page = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
            sqlite3_close(raw);
        }
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Scribble over the page's b-tree header (page 1: past the 100-byte file header).
        f.seek(qint64(page - 1) * 4096 + (page == 1 ? 100 : 0));
        // 64 filler bytes over the page's header. Page p starts at (p - 1) * 4096, e.g. page 3 at
        // 8192. On page 1 the header comes after the 100-byte file header.
        f.write(QByteArray(64, '\xA5'));
        f.seek(0);
        // The damaged bytes are kept to show later that nothing rewrote the file.
        const QByteArray damaged = f.readAll();
        f.close();

        db = openDb(name);
        if (atOpening) {
            try {
                select(*db, "SELECT 1");
                FAIL() << "opened a damaged database";
            } catch (const DatabaseOpenError &e) {
                EXPECT_TRUE(e.text().contains(path(name))) << e.text().toStdString();
                // & 0xFF strips an extended result code down to its primary SQLITE_CORRUPT.
                EXPECT_EQ(e.resultCode() & 0xFF, SQLITE_CORRUPT) << e.text().toStdString();
            }
        } else {
            // The lookup by primary key reaches card 1 without the middle leaf. The LIKE scan
            // below reads every leaf and hits the damage.
            EXPECT_EQ(count(*db, "SELECT count(*) FROM card WHERE id = 1"), 1) << "opens: the damage is not where it looks";
            try {
                select(*db, "SELECT count(*) FROM card WHERE original LIKE '%x%'");
                FAIL() << "read a damaged page";
            } catch (const SqliteError &e) {
                EXPECT_TRUE(e.text().contains(path(name))) << e.text().toStdString();
                EXPECT_EQ(e.resultCode() & 0xFF, SQLITE_CORRUPT) << e.text().toStdString();
            }
        }
        awaitTask(db->close());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), damaged) << "the file is left as it was";
        f.close();
        // A -wal file may remain after closing, but only empty.
        EXPECT_FALSE(QFile::exists(path(name) + "-wal") && QFileInfo(path(name) + "-wal").size() > 0) << "nothing written";
    }
}

TEST_F(AppDatabaseTest, TheCourseFileLivesInTheDataFolderUnderItsStem)
{
    // The stem is the fixed prefix followed by the course code.
    EXPECT_EQ(databaseFileStem("en"), "quendrel_en");
    EXPECT_EQ(databaseFilePath("en-varco"),
              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/quendrel_en-varco.db");
    // A final line feed too: "$" alone let "en\n" through into file names.
    for (const char *bad : {"../en", "en/../../x", "", "en-varco-x", "en db", "en\n", "en-varco\n", "\nen"}) {
        // Each bad code is refused both on opening and by isPlainCourseCode: path parts, "..", an
        // empty code, a third part, a space and line feeds at either end.
        EXPECT_THROW(openAppDatabaseExecutor(QString::fromUtf8(bad)), ArgumentError) << bad;
        EXPECT_FALSE(isPlainCourseCode(QString::fromUtf8(bad))) << bad;
    }

    // Lazy: nothing on disk before the first statement.
    auto db = std::make_shared<AppDatabase>(openAppDatabaseExecutor("xx"));
    EXPECT_FALSE(QFile::exists(databaseFilePath("xx")));
    // The first statement creates the file and seeds it, hence 4 stats.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM stat"), 4);
    EXPECT_TRUE(QFile::exists(databaseFilePath("xx")));
    EXPECT_EQ(db->connection()->path(), databaseFilePath("xx"));
}

// The course database may hold the previous version's password copy: others read nothing,
// whether the folder and files are new or were left readable by an earlier version; what the
// learner took away (write permission) stays away.
TEST_F(AppDatabaseTest, TheDataFolderAndTheDatabaseAreTheUsersAlone)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    struct Case {
        const char *name;
        const char *course;
        int folderBefore; // -1: as the application leaves it
        int fileBefore;   // -1: no database yet
        int folderAfter;
        int fileAfter;
    };
    // New folders and files get 0700 and 0600. Group and other permissions are taken away, while
    // owner write stays off where it was off: 0555 becomes 0500 and 0444 becomes 0400.
    const Case cases[] = {
        {"new", "pa", -1, -1, 0700, 0600},
        {"left readable by an earlier version", "pb", 0755, 0644, 0700, 0600},
        {"made read-only by the learner", "pc", 0555, 0444, 0500, 0400},
        {"read-only and readable by others", "pd", 0755, 0444, 0700, 0400},
    };
    for (const Case &c : cases) {
        // Each case uses its own course code, so its file is new to that case.
        const QString file = databaseFilePath(c.course);
        if (c.fileBefore >= 0) {
            auto first = std::make_shared<AppDatabase>(openAppDatabaseExecutor(c.course));
            EXPECT_EQ(count(*first, "SELECT count(*) FROM stat"), 4) << c.name;
            awaitTask(first->close());
            // The same mode on the file and on its -wal and -shm companions.
            for (const char *suffix : {"", "-wal", "-shm"})
                ::chmod(QFile::encodeName(file + suffix).constData(), mode_t(c.fileBefore));
        }
        if (c.folderBefore >= 0)
            ::chmod(QFile::encodeName(folder).constData(), mode_t(c.folderBefore));
        auto db = std::make_shared<AppDatabase>(openAppDatabaseExecutor(c.course));
        // A read-only database opens read-only (as another user than root): writing may fail.
        bool written = true;
        try {
            exec(*db, "INSERT INTO stat (name, value) VALUES ('x', 'y')");
        } catch (const std::exception &) {
            written = false;
            // Only a file left without owner write may refuse the write.
            EXPECT_EQ(c.fileAfter & 0200, 0) << c.name;
        }
        EXPECT_EQ(test::modeOf(folder), c.folderAfter) << c.name;
        for (const char *suffix : {"", "-wal", "-shm"}) {
            if (QFile::exists(file + suffix))
                EXPECT_EQ(test::modeOf(file + suffix), c.fileAfter) << c.name << suffix;
        }
        // A write that succeeded in WAL mode leaves a -wal file.
        if (written)
            EXPECT_TRUE(QFile::exists(file + "-wal")) << c.name;
        // After closing, the folder goes back to 0700 so the next case can create its file.
        awaitTask(db->close());
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

TEST_F(AppDatabaseTest, ASecondHandleOnTheConnectionRunsNoSecondRepair)
{
    auto clock = std::make_shared<FakeClock>(111);
    auto db = openDb("shared.db", clock);
    // A second AppDatabase on the same connection, with a clock at 999. FirstRunTime still reads
    // 111, so this handle neither reseeded nor repaired.
    AppDatabase handle(db->connection(), std::make_shared<FakeClock>(999));
    EXPECT_EQ(awaitTask(handle.customSelect("SELECT value FROM variable WHERE name = 'FirstRunTime'")).at(0).textValue("value"), "111");
}

TEST_F(AppDatabaseTest, TheUnifiedCategoryViewListsBothKindsOfCategory)
{
    auto db = openDb();
    exec(*db, "INSERT INTO user_category (id, name, father_cat_id, priority) VALUES (5, 'Mine', 'root', 2)");
    exec(*db, "INSERT INTO category (id, name, description, type, father_cat_id, image, priority, child_count) VALUES ('c1', 'Food', 'd', 't', NULL, 'i.png', 1, 7)");
    // Ordered by is_user_cat, so the catalogue row comes first.
    const auto rows = select(*db, "SELECT * FROM unified_category_view ORDER BY is_user_cat");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value("id"), SqlValue("c1"));
    EXPECT_EQ(rows[0].intValue("is_user_cat"), 0);
    // A user category's id becomes 90000000 plus its id, as text: 5 gives "90000005". The columns
    // it lacks read as empty strings and 0.
    EXPECT_EQ(rows[1].value("id"), SqlValue("90000005")) << "text id, decimal";
    EXPECT_EQ(rows[1].intValue("is_user_cat"), 1);
    EXPECT_EQ(rows[1].value("description"), SqlValue(""));
    EXPECT_EQ(rows[1].value("type"), SqlValue(""));
    EXPECT_EQ(rows[1].value("image"), SqlValue(""));
    EXPECT_EQ(rows[1].intValue("child_count"), 0);
}

TEST_F(AppDatabaseTest, AValueSetMissingARequiredColumnWritesNothing)
{
    auto db = openDb();
    struct Case {
        Companion values;
        const char *column;
    };
    // Each value set lacks a required column. An explicit null for variable.value counts as
    // missing. The error names the table and the column.
    const Case cases[] = {
        {CategoriesCompanion().set("name", "no id"), "category.id"},
        {StatsCompanion().set("value", "1"), "stat.name"},
        {VariablesCompanion().set("value", "v"), "variable.name"},
        {VariablesCompanion().set("name", "Level"), "variable.value"},
        {VariablesCompanion().set("name", "Level").set("value", nullptr), "variable.value"},
    };
    for (const auto &c : cases) {
        try {
            awaitTask(db->insert(c.values));
            ADD_FAILURE() << "accepted without " << c.column;
        } catch (const ArgumentError &e) {
            EXPECT_TRUE(e.text().contains(QLatin1String(c.column))) << e.text().toStdString();
        }
    }
    // The counts are the seed's own, 4 stats and 3 settings, so none of the refused inserts wrote
    // a row.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM category"), 0);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM stat"), 4);
    EXPECT_EQ(count(*db, "SELECT count(*) FROM variable"), 3);
    // An unknown column is refused as soon as it is set.
    EXPECT_THROW(CardsCompanion().set("no_such_column", 1), ArgumentError);

    // A card needs no id: SQLite assigns it.
    EXPECT_GT(awaitTask(db->insert(CardsCompanion().set("original", "x"))).lastInsertRowId, 0);
    awaitTask(db->insert(VariablesCompanion::insert("Level", "3")));
    // insert leaves the type column NULL, as the seed does.
    EXPECT_TRUE(select(*db, "SELECT type FROM variable WHERE name = 'Level'").at(0).value("type").isNull());
}

TEST_F(AppDatabaseTest, SqliteRejectsFlagsOutsideZeroAndOne)
{
    auto db = openDb();
    // Two parameters feed the CHECK columns: isDue (the second) and favourite (the third).
    const QString insert = "INSERT INTO card_stat (card_id, firstViewTime, previousInterval, interval, previousDue, due, isDue, "
                           "previousEFactor, eFactor, reponseNb, successiveRep, thinkingDuration, totalDuration, averageDuration, "
                           "nbOK, nbKO, tState, favourite) VALUES (?, 0, 0, 0, 0, 0, ?, 2.5, 2.5, 0, 0, 0, 0, 0, 0, 0, -1000, ?)";
    // isDue 2 and favourite 3 break their IN (0, 1) checks. A NULL favourite passes, since SQLite
    // lets a CHECK that yields NULL through.
    EXPECT_THROW(exec(*db, insert, {1, 2, nullptr}), SqliteError);
    EXPECT_THROW(exec(*db, insert, {2, 0, 3}), SqliteError);
    exec(*db, insert, {3, 1, nullptr});
    exec(*db, insert, {4, 0, 1});
    EXPECT_EQ(count(*db, "SELECT count(*) FROM card_stat"), 2);
}

// A child run of this test program writes, awaits the commit and is killed at once; the parent
// then finds the committed row. The child test does nothing in ordinary runs.
TEST(Durability, ChildWritesThenIsKilled)
{
    // Empty in ordinary runs; only the parent test below sets it.
    const QString file = qEnvironmentVariable("TOLVA_DURABILITY_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "only run as the child of ACommittedWriteSurvivesAKilledProcess";
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::openFile(file));
    // One write through a transaction and one plain statement, both awaited, so each is committed
    // before the kill.
    awaitTask(db->transaction([&](Transaction &tx) -> QCoro::Task<void> {
        co_await tx.customStatement("INSERT INTO stat (name, value) VALUES ('answer', '1')");
    }));
    awaitTask(db->customStatement("INSERT INTO stat (name, value) VALUES ('answer', '2')"));
    // SIGKILL cannot be caught, so no close, checkpoint or cleanup runs.
    std::raise(SIGKILL);
}

TEST_F(AppDatabaseTest, ACommittedWriteSurvivesAKilledProcess)
{
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("TOLVA_DURABILITY_FILE", path("durable.db"));
    child.setProcessEnvironment(env);
    // Runs this same test program, filtered to the child test.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=Durability.ChildWritesThenIsKilled"});
    ASSERT_TRUE(child.waitForFinished(30000));
    // A crash exit shows that the child was killed rather than finishing.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    // The -wal file is still there, so the rows can only come from it.
    EXPECT_TRUE(QFile::exists(path("durable.db-wal"))) << "killed before any checkpoint";
    auto db = openDb("durable.db");
    // Both committed rows are found.
    EXPECT_EQ(count(*db, "SELECT count(*) FROM stat WHERE name = 'answer'"), 2);
}

TEST_F(AppDatabaseTest, APlainSqlDatabaseRunsNoRepairButHasTheSearchFunction)
{
    SqlDatabase plain(DatabaseConnection::openFile(path("other.db")));
    // A plain SqlDatabase on a new file creates no schema objects.
    EXPECT_EQ(awaitTask(plain.customSelect("SELECT count(*) AS n FROM sqlite_master")).at(0).intValue("n"), 0);
    // The search folding function is registered all the same: 'é' folds to "E".
    EXPECT_EQ(awaitTask(plain.customSelect("SELECT tolva_fold('é') AS f")).at(0).textValue("f"), "E");
}
