/*
 * Tests the content steps run when a course opens: seeding shipped content, checking each build's
 * card-to-state links, reflecting the learner's own cards into card rows, switching the content
 * language, and importing a previous app's database. The import keeps per-file bookkeeping in a
 * keychain. FakeLegacy replaces LegacyDatabases application-wide for the life of each Legacy
 * fixture, returning the files, probes and import reports a test sets, and recording which files
 * were imported and in which mode. Legacy bundles a course database, the fake, a memory keychain
 * behind a GlobalParamStore and a log capture, and resets boot diagnostics when it starts and
 * ends.
 */
#include "core/boot_diagnostics.h"
#include "core/errors.h"
#include "features/content/content_steps.h"
#include "features/course_database/schema.h"
#include "core/log.h"
#include "support/course_db.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tolva;
using test::await;

namespace {

// The build tag the bookkeeping values carry after '@'; values with another tag count as an
// earlier build, as the bookkeeping cases show.
const QString kTag = QStringLiteral("12.1.1+36/r2");

// Previous files and what importing them does; records the calls.
struct FakeLegacy : LegacyDatabases {
    QStringList files;
    std::map<QString, LegacySyncProbe> probes;
    bool canImport = true;
    // By default an import reports 120 card_stat rows and 3 stat rows copied, and no rows skipped.
    std::function<LegacyImportReport()> onImport = [] {
        LegacyImportReport r;
        r.copiedRows = {{QStringLiteral("card_stat"), 120}, {QStringLiteral("stat"), 3}};
        return r;
    };
    QStringList imported;
    QList<LegacyImportMode> modes;

    QStringList findLegacyTolvaDbs(const Course &) override { return files; }
    // at() throws for a file with no probe, so tests that list several files give a probe for each
    // one.
    QCoro::Task<LegacySyncProbe> probeLegacySync(AppDatabasePtr, QString file) override { co_return probes.at(file); }
    QCoro::Task<bool> canImportInto(AppDatabasePtr) override { co_return canImport; }
    QCoro::Task<LegacyImportReport> importLegacyTolvaDb(AppDatabasePtr, QString, QString file, QString, LegacyImportMode mode) override
    {
        imported.append(file);
        modes.append(mode);
        co_return onImport();
    }
};

struct Legacy {
    test::CourseDb c;
    std::shared_ptr<FakeLegacy> legacy = std::make_shared<FakeLegacy>();
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<GlobalParamStore> store = std::make_shared<GlobalParamStore>(keychain);
    LogCapture log;

    Legacy()
    {
        // Installed so importLegacyProgressionIfAny reaches the fake; the destructor clears it so
        // later tests do not.
        LegacyDatabases::setApplication(legacy);
        BootDiagnostics::instance().resetForTests();
    }
    ~Legacy()
    {
        LegacyDatabases::setApplication(nullptr);
        BootDiagnostics::instance().resetForTests();
    }
    LegacyImportAttempt run() { return await(importLegacyProgressionIfAny(c.db, Course(QStringLiteral("en")), store, QStringLiteral("fr"))); }
    std::optional<QString> entry(const char *name) const
    {
        // One keychain entry per file, keyed by the prefix and the file name without its
        // directory.
        auto it = keychain->items.find(QStringLiteral("legacy_tolvadb_import:") + QString::fromLatin1(name));
        return it == keychain->items.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    // The text after the first double space of the last diagnostic line, or empty when there is
    // none.
    QString lastDiagnostic() const { return bootDiagnostics().isEmpty() ? QString() : bootDiagnostics().last().section(QStringLiteral("  "), 1); }
};

} // namespace

TEST(ShippedContent, AnEmptyDefaultCourseReceivesTheShippedCourse)
{
    test::CourseDb c;
    // An empty "en" course receives the shipped cards and categories, with the translation
    // language and export date stored as local params.
    await(seedShippedContentIfNeeded(c.db, Course(QStringLiteral("en"))));
    EXPECT_GE(c.count(QStringLiteral("card")), 400);
    EXPECT_GE(c.count(QStringLiteral("category")), 15);
    EXPECT_EQ(c.localParam(QStringLiteral("content_translation")), QStringLiteral("fr"));
    EXPECT_EQ(c.localParam(QStringLiteral("content_export_date")), QStringLiteral("1796860800000"));
    const auto card = c.select(QStringLiteral("SELECT original, translation FROM card ORDER BY id LIMIT 1")).front();
    EXPECT_FALSE(card.optText(QStringLiteral("original")).value_or(QString()).isEmpty());
    EXPECT_FALSE(card.optText(QStringLiteral("translation")).value_or(QString()).isEmpty());
}

TEST(ShippedContent, OtherCoursesWaitForTheDownloadAndFilledOnesAreOnlyRelinked)
{
    {
        test::CourseDb c;
        LogCapture log;
        // No shipped content exists for this course, so it stays empty and the deferral is logged.
        await(seedShippedContentIfNeeded(c.db, Course(QStringLiteral("es"))));
        EXPECT_EQ(c.count(QStringLiteral("card")), 0);
        EXPECT_TRUE(log.contains(QStringLiteral("content"), QStringLiteral("Base es vide sans asset embarqué — seed différé au download")));
        EXPECT_EQ(c.localParam(QStringLiteral("content_translation")), std::nullopt);
    }
    {
        test::CourseDb c;
        // A course that already has cards gets no content, but card 5 is linked to its state.
        c.exec(QStringLiteral("INSERT INTO card (id, original) VALUES (5, 'x')"));
        c.addCardStat(5);
        await(seedShippedContentIfNeeded(c.db, Course(QStringLiteral("en"))));
        EXPECT_EQ(c.count(QStringLiteral("card")), 1);
        EXPECT_EQ(c.select(QStringLiteral("SELECT card_stat_id FROM card WHERE id = 5")).front().optInt(QStringLiteral("card_stat_id")), 5);
        EXPECT_EQ(c.localParam(QStringLiteral("content_translation")), std::nullopt);
    }
}

// The links of the course's cards to their states are checked once by each build that opens
// the file (every writer links the states it adds): a later start of the same build reads none
// of the course's states and writes nothing, whatever the course's size.
TEST(ShippedContent, TheCardLinksAreCheckedOnceByEachBuild)
{
    test::CourseDb c;
    // Card 5 is linked, 6 has a state but no link, and 7 has no state.
    for (qint64 id : {5, 6, 7})
        c.exec(QStringLiteral("INSERT INTO card (id, original) VALUES (?, 'x')"), {id});
    c.addCardStat(5);
    c.addCardStat(6);
    c.exec(QStringLiteral("UPDATE card SET card_stat_id = id WHERE id = 5"));
    auto linkOf = [&](qint64 id) { return c.select(QStringLiteral("SELECT card_stat_id FROM card WHERE id = ?"), {id}).front().optInt(QStringLiteral("card_stat_id")); };
    // total_changes() counts rows changed on this connection, so an unchanged value proves nothing
    // was written.
    auto changes = [&] { return c.select(QStringLiteral("SELECT total_changes() AS n")).front().intValue(QStringLiteral("n")); };
    const auto start = [&] { await(seedShippedContentIfNeeded(c.db, Course(QStringLiteral("en")))); };

    start();
    EXPECT_EQ(linkOf(6), 6) << "the first start of a build sets a missing link";
    EXPECT_EQ(linkOf(7), std::nullopt) << "a card without a state stays unlinked";
    // The build that ran the check is recorded under card_links_checked_by.
    const auto build = c.localParam(QStringLiteral("card_links_checked_by"));
    ASSERT_TRUE(build.has_value());

    // The link removed here stays missing after the next start, showing that the same build skips
    // the check.
    c.exec(QStringLiteral("UPDATE card SET card_stat_id = NULL WHERE id = 6"));
    const qint64 before = changes();
    start();
    EXPECT_EQ(changes(), before) << "a later start of the same build writes nothing";
    EXPECT_EQ(linkOf(6), std::nullopt) << "nor reads the states again";

    // Another recorded value makes the next start check again and record the current build.
    c.exec(QStringLiteral("UPDATE local_param SET value = 'an earlier build' WHERE name = 'card_links_checked_by'"));
    start();
    EXPECT_EQ(linkOf(6), 6) << "the first start of another build checks again";
    EXPECT_EQ(c.localParam(QStringLiteral("card_links_checked_by")), build);
}

// Every start reflects the learner's cards into the course's: over cards that all point at
// their states it writes nothing; the learner's card whose link is missing gets it, and the
// rest of the course is not read (its links are the check's above).
TEST(ShippedContent, ReflectingTheLearnersCardsLinksThemAndReadsNoOtherCard)
{
    test::CourseDb c;
    // An id in the learner's own range.
    const qint64 own = kUserIdBase + 5;
    auto linkOf = [&](qint64 id) { return c.select(QStringLiteral("SELECT card_stat_id FROM card WHERE id = ?"), {id}).front().optInt(QStringLiteral("card_stat_id")); };
    auto changes = [&] { return c.select(QStringLiteral("SELECT total_changes() AS n")).front().intValue(QStringLiteral("n")); };
    const auto reflect = [&] { await(reflectUserCardsIntoCards(c.db, QStringLiteral("en"), QStringLiteral("fr"))); };
    // A course card with a state but no link, which reflecting must leave alone.
    c.exec(QStringLiteral("INSERT INTO card (id, original) VALUES (6, 'x')"));
    c.addCardStat(6);

    qint64 before = changes();
    reflect();
    EXPECT_EQ(changes(), before) << "no learner's card: nothing is written";
    EXPECT_EQ(linkOf(6), std::nullopt) << "a course card's link is not this step's";

    // Once a learner's card and its state exist, reflecting writes the card row with its link.
    c.exec(QStringLiteral("INSERT INTO user_card (id, en, fr) VALUES (?, 'own', 'propre')"), {own});
    c.addCardStat(own);
    reflect();
    EXPECT_EQ(linkOf(own), own) << "the learner's card is linked to its state";
}

TEST(ShippedContent, SwitchingContentReplacesCardsAndKeepsProgress)
{
    test::CourseDb c;
    c.exec(QStringLiteral("INSERT INTO card (id, original) VALUES (1, 'old')"));
    c.addCardStat(2);
    // Card 1 is replaced by card 2, which is linked to its existing state, and the document's
    // export date is stored.
    await(switchLanguageContent(c.db, R"({"export_date": 99, "cards": [{"id": 2, "zh": "你好", "cn": "ni hao"}]})",
                                QStringLiteral("zh"), QStringLiteral("zh")));
    EXPECT_EQ(c.count(QStringLiteral("card")), 1);
    EXPECT_EQ(c.select(QStringLiteral("SELECT card_stat_id FROM card WHERE id = 2")).front().optInt(QStringLiteral("card_stat_id")), 2);
    EXPECT_EQ(c.localParam(QStringLiteral("content_translation")), QStringLiteral("cn"));
    EXPECT_EQ(c.localParam(QStringLiteral("content_export_date")), QStringLiteral("99"));
}

TEST(ShippedContent, ADocumentThatCannotReplaceTheContentLeavesItWhole)
{
    struct Case {
        QByteArray doc;
        const char *error;
    };
    // Cases: no cards, no cards key, no object among the cards, nesting 200000 levels deep, and a
    // level of 1e40.
    const std::vector<Case> cases = {
        {R"({"export_date": 99, "cards": []})", "ContentWithoutCardsError"},
        {R"({"export_date": 99, "categories": [{"id": "c1"}]})", "ContentWithoutCardsError"},
        {R"({"export_date": 99, "cards": ["no object", 3, null]})", "ContentWithoutCardsError"},
        {R"({"export_date": 99, "cards": [{"id": 2, "en": "deep", "usage": )" + QByteArray(200000, '[') + QByteArray(200000, ']') +
             "}]}",
         "ContentTooDeepError"},
        {R"({"export_date": 99, "cards": [{"id": 2, "en": "two", "level": 1e40}]})", "ContentRangeError"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.error);
        test::CourseDb c;
        // Existing content with one category and one linked card; each failure must leave them and
        // write no params.
        c.exec(QStringLiteral("INSERT INTO category (id, name) VALUES ('old', 'Ancienne')"));
        c.exec(QStringLiteral("INSERT INTO card (id, original) VALUES (1, 'old')"));
        c.addCardStat(1);
        c.exec(QStringLiteral("UPDATE card SET card_stat_id = 1"));
        const auto error = captureError([&] {
            await(switchLanguageContent(c.db, k.doc, QStringLiteral("en"), QStringLiteral("es")));
        });
        EXPECT_EQ(error.typeName, QString::fromLatin1(k.error)) << error.text.toStdString();
        EXPECT_EQ(c.count(QStringLiteral("card")), 1);
        EXPECT_EQ(c.count(QStringLiteral("category")), 1);
        EXPECT_EQ(c.select(QStringLiteral("SELECT card_stat_id FROM card WHERE id = 1")).front().optInt(QStringLiteral("card_stat_id")), 1);
        EXPECT_EQ(c.localParam(QStringLiteral("content_translation")), std::nullopt);
        EXPECT_EQ(c.localParam(QStringLiteral("content_export_date")), std::nullopt);
    }
    // A course that has no card yet may take a document without cards: nothing is lost.
    test::CourseDb empty;
    // A document without cards is taken by a course that has no cards, and the params are set.
    await(switchLanguageContent(empty.db, R"({"categories": [{"id": "c1"}]})", QStringLiteral("en"), QStringLiteral("es")));
    EXPECT_EQ(empty.count(QStringLiteral("category")), 1);
    EXPECT_EQ(empty.localParam(QStringLiteral("content_translation")), QStringLiteral("es"));
}

TEST(LegacyImport, NoPreviousFileDoesNothing)
{
    Legacy l;
    // Without files the attempt is the default value, and no keychain entry or diagnostic is
    // written.
    EXPECT_EQ(l.run(), LegacyImportAttempt{});
    EXPECT_TRUE(l.keychain->items.empty());
    EXPECT_TRUE(bootDiagnostics().isEmpty());
}

TEST(LegacyImport, AKilledImportGetsOneLastTryPerBuild)
{
    Legacy l;
    l.legacy->files = {QStringLiteral("/lib/LocalDatabase/tolvaDB_en-lite")};

    // The first launch is killed during the import: "started@" stays behind.
    l.legacy->onImport = [&l] {
        EXPECT_EQ(l.entry("tolvaDB_en-lite"), QStringLiteral("started@") + kTag);
        throw std::runtime_error("killed");
        return LegacyImportReport{};
    };
    EXPECT_EQ(l.run().outcome, LegacyImportOutcome::failed);
    // Writes back the marker that a killed process would leave, since the throw was handled and
    // the entry became failed@.
    l.keychain->items[QStringLiteral("legacy_tolvadb_import:tolvaDB_en-lite")] = QStringLiteral("started@") + kTag;

    // Next launch: one last try, marked failed before it starts.
    l.legacy->onImport = [&l] {
        EXPECT_EQ(l.entry("tolvaDB_en-lite"), QStringLiteral("failed@") + kTag);
        LegacyImportReport r;
        r.copiedRows = {{QStringLiteral("card_stat"), 10}};
        r.skippedRows = {{QStringLiteral("stat"), 2}};
        return r;
    };
    const auto attempt = l.run();
    // The attempt reports the two skipped rows.
    EXPECT_EQ(attempt, (LegacyImportAttempt{LegacyImportOutcome::imported, 2}));
    EXPECT_TRUE(l.log.contains(QStringLiteral("import"),
                               QStringLiteral("Import du tolvaDB legacy tolvaDB_en-lite interrompu (process tué) : dernier essai pour ce build")));
    // Two rows were lost: the file is kept for a later build's try.
    EXPECT_EQ(l.entry("tolvaDB_en-lite"), QStringLiteral("failed@") + kTag);
    EXPECT_TRUE(l.log.contains(QStringLiteral("import"), QStringLiteral("tolvaDB legacy tolvaDB_en-lite : 2 ligne(s) non importée(s) "
                                                                        "{stat: 2} : fichier gardé pour un nouvel essai")));
    EXPECT_EQ(l.lastDiagnostic(), QStringLiteral("import tolvaDB_en-lite : imported (card_stat 10 ; lignes ignorées {stat: 2})"));

    // Settled for this build: nothing more.
    l.legacy->imported.clear();
    // failed@ with the current tag: nothing is imported again in this build.
    EXPECT_EQ(l.run(), LegacyImportAttempt{});
    EXPECT_TRUE(l.legacy->imported.isEmpty());

    // A complete import is done for good.
    l.keychain->items[QStringLiteral("legacy_tolvadb_import:tolvaDB_en-lite")] = QStringLiteral("failed");
    l.legacy->onImport = [] {
        LegacyImportReport r;
        r.copiedRows = {{QStringLiteral("card_stat"), 10}};
        return r;
    };
    EXPECT_EQ(l.run(), (LegacyImportAttempt{LegacyImportOutcome::imported, 0}));
    EXPECT_EQ(l.entry("tolvaDB_en-lite"), QStringLiteral("imported"));
}

TEST(LegacyImport, BookkeepingStates)
{
    struct Case {
        const char *stored;
        bool canImport;
        std::optional<LegacyImportOutcome> outcome;
        const char *after;
        bool imports;
        // An earlier build's import that lost rows: the new try adds what is missing.
        bool merges = false;
    };
    // Rows: no entry imports into an empty course; failed@ this build does nothing; failed@ an
    // earlier build merges even when canImport is false; started@ an earlier build imports;
    // started@ this build with canImport false is skipped; skipped and ambiguous stay.
    const std::vector<Case> cases{
        {nullptr, true, LegacyImportOutcome::imported, "imported", true},
        {"failed@12.1.1+36/r2", true, std::nullopt, "failed@12.1.1+36/r2", false},
        {"failed@12.1.0+30/r2", true, LegacyImportOutcome::imported, "imported", true, true},
        {"failed@12.1.0+30/r2", false, LegacyImportOutcome::imported, "imported", true, true},
        {"started@12.1.0+30/r2", true, LegacyImportOutcome::imported, "imported", true},
        {"started@12.1.1+36/r2", false, LegacyImportOutcome::skipped, "skipped", false},
        {"skipped", true, std::nullopt, "skipped", false},
        {"ambiguous", true, std::nullopt, "ambiguous", false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.stored ? k.stored : "none");
        Legacy l;
        l.legacy->files = {QStringLiteral("/lib/LocalDatabase/tolvaDB_en-lite")};
        l.legacy->canImport = k.canImport;
        if (k.stored)
            l.keychain->items[QStringLiteral("legacy_tolvadb_import:tolvaDB_en-lite")] = QString::fromLatin1(k.stored);
        EXPECT_EQ(l.run().outcome, k.outcome);
        EXPECT_EQ(l.entry("tolvaDB_en-lite"), QString::fromLatin1(k.after));
        EXPECT_EQ(!l.legacy->imported.isEmpty(), k.imports);
        if (k.imports)
            EXPECT_EQ(l.legacy->modes, QList<LegacyImportMode>{k.merges ? LegacyImportMode::mergeIntoFilled : LegacyImportMode::intoEmpty});
    }
}

TEST(LegacyImport, SeveralFilesNeedSafeProbes)
{
    {
        Legacy l;
        l.legacy->files = {QStringLiteral("/x/tolvaDB_en-lite"), QStringLiteral("/x/tolvaDB_en"), QStringLiteral("/x/tolvaDB")};
        // Two files share the newest sync date of 300; the earlier one in the list wins.
        l.legacy->probes = {{l.legacy->files[0], LegacySyncDate{100}},
                            {l.legacy->files[1], LegacySyncDate{300}},
                            {l.legacy->files[2], LegacySyncDate{300}}};
        EXPECT_EQ(l.run().outcome, LegacyImportOutcome::imported);
        EXPECT_EQ(l.legacy->imported, QStringList{QStringLiteral("/x/tolvaDB_en")}) << "newest sync wins; ties keep the earlier";
    }
    {
        Legacy l;
        l.legacy->files = {QStringLiteral("/x/tolvaDB_en-lite"), QStringLiteral("/x/tolvaDB_en")};
        // A pending sync makes the choice ambiguous: nothing is imported, the entry is stored
        // under the first file, and the diagnostic names both files.
        l.legacy->probes = {{l.legacy->files[0], LegacySyncDate{100}}, {l.legacy->files[1], LegacySyncPending{}}};
        EXPECT_EQ(l.run().outcome, LegacyImportOutcome::ambiguous);
        EXPECT_TRUE(l.legacy->imported.isEmpty());
        EXPECT_EQ(l.entry("tolvaDB_en-lite"), QStringLiteral("ambiguous"));
        EXPECT_EQ(l.lastDiagnostic(), QStringLiteral("import tolvaDB_en-lite, tolvaDB_en : ambiguous"));
    }
}

TEST(LegacyImport, ALongErrorIsCutInTheDiagnostic)
{
    // The second error has a character outside the basic plane across the cut: it is left out
    // whole, not halved.
    const struct {
        std::string error;
        QString shown;
    } cases[] = {
        {std::string(300, 'e'), QString(160, QLatin1Char('e'))},
        {std::string(159, 'e') + "\xF0\x9F\x98\x80" + std::string(20, 'e'), QString(159, QLatin1Char('e'))},
    };
    for (const auto &c : cases) {
        Legacy l;
        l.legacy->files = {QStringLiteral("/x/tolvaDB_en-lite")};
        l.legacy->onImport = [error = c.error]() -> LegacyImportReport { throw std::runtime_error(error); };
        EXPECT_EQ(l.run().outcome, LegacyImportOutcome::failed);
        EXPECT_EQ(l.lastDiagnostic(), QStringLiteral("import tolvaDB_en-lite : failed (") + c.shown + QStringLiteral("…)"));
        EXPECT_EQ(l.entry("tolvaDB_en-lite"), QStringLiteral("failed@") + kTag);
    }
}

TEST(LegacyCardText, PercentEncodingIsDecodedOnlyWhenValid)
{
    struct Case {
        const char *in;
        const char *out;
    };
    // Percent sequences that decode to valid UTF-8 are decoded, as is %25; "50%", %2F, %2G,
    // lowercase hex and %FF%FE stay as written.
    for (const auto &k : std::vector<Case>{{"caf%C3%A9", "café"}, {"50%", "50%"}, {"a%2Fb", "a%2Fb"}, {"100%25", "100%"},
                                           {"x%2Gy", "x%2Gy"}, {"caf%c3%a9", "caf%c3%a9"}, {"plain", "plain"}, {"%FF%FE", "%FF%FE"}}) {
        EXPECT_EQ(cleanLegacyCardField(QString::fromUtf8(k.in)), QString::fromUtf8(k.out)) << k.in;
    }
}

TEST(UserCards, BecomeCardRowsOfTheirLanguagePair)
{
    test::CourseDb c;
    // An existing card row with flags, one learner's card with texts and one with no "en" text.
    c.exec(QStringLiteral("INSERT INTO card (id, original, flags) VALUES (90000001, 'old', 'fav')"));
    c.exec(QStringLiteral("INSERT INTO user_card (id, en, txt_en, fr, txt_fr) VALUES (90000001, 'caf%C3%A9 time', NULL, 'pause', NULL)"));
    c.exec(QStringLiteral("INSERT INTO user_card (id, en, fr) VALUES (90000002, NULL, 'rien')"));
    await(reflectUserCardsIntoCards(c.db, QStringLiteral("en"), QStringLiteral("fr")));
    const auto rows = c.select(QStringLiteral("SELECT * FROM card WHERE id >= 90000000 ORDER BY id"));
    ASSERT_EQ(rows.size(), 1u);
    // The learner's texts replace the row's, decoded, while its flags stay; the card without an
    // "en" text gets no row.
    EXPECT_EQ(rows[0].optText(QStringLiteral("original")), QStringLiteral("café time"));
    EXPECT_EQ(rows[0].optText(QStringLiteral("translation")), QStringLiteral("pause"));
    EXPECT_EQ(rows[0].optText(QStringLiteral("flags")), QStringLiteral("fav"));
    EXPECT_EQ(rows[0].optText(QStringLiteral("linked_card")), QStringLiteral("90000001"));

    LogCapture log;
    // For a language pair whose columns the learner's cards lack, the missing columns are logged.
    await(reflectUserCardsIntoCards(c.db, QStringLiteral("en"), QStringLiteral("xx")));
    EXPECT_TRUE(log.contains(QStringLiteral("import"), QStringLiteral("user_card_columns_missing: txt_xx, xx")));
}

TEST(ShippedContent, AReplacementThatFailsLeavesThePreviousContentAndLinks)
{
    struct Case {
        const char *doc;
        const char *says;
    };
    // Invalid JSON, cards that are not a list, and a card without an id each fail with the quoted
    // text.
    for (const auto &k : std::vector<Case>{{"{not json", "not valid JSON"},
                                           {R"({"cards": {"id": 1}})", "\"cards\" is not a list"},
                                           {R"({"cards": [{"id": 3, "en": "new"}, {"en": "no id"}]})", "without an integer id"}}) {
        SCOPED_TRACE(k.doc);
        test::CourseDb c;
        c.exec(QStringLiteral("INSERT INTO category (id, name) VALUES ('1', 'Animaux')"));
        c.exec(QStringLiteral("INSERT INTO card (id, original, card_stat_id) VALUES (1, 'dog', 1)"));
        c.exec(QStringLiteral("INSERT INTO card (id, original) VALUES (2, 'cat')"));
        c.addCardStat(1);
        const auto error = captureError([&] {
            await(switchLanguageContent(c.db, QByteArray(k.doc), QStringLiteral("en"), QStringLiteral("fr")));
        });
        EXPECT_TRUE(error.text.contains(QString::fromLatin1(k.says))) << error.text.toStdString();
        EXPECT_EQ(c.count(QStringLiteral("card")), 2);
        EXPECT_EQ(c.count(QStringLiteral("category")), 1);
        EXPECT_EQ(c.select(QStringLiteral("SELECT card_stat_id FROM card WHERE id = 1")).front().optInt(QStringLiteral("card_stat_id")), 1);
        EXPECT_EQ(c.localParam(QStringLiteral("content_translation")), std::nullopt);
    }
}

TEST(ShippedContent, AReplacementKeepsEveryLearnerStateLinked)
{
    test::CourseDb c;
    // Cards 1 to 4 point at states, but only states 1, 3 and 4 exist.
    for (int id = 1; id <= 4; ++id)
        c.exec(QStringLiteral("INSERT INTO card (id, original, card_stat_id) VALUES (?, 'x', ?)"), {id, id});
    for (int id : {1, 3, 4})
        c.addCardStat(id);
    await(switchLanguageContent(c.db,
                                R"({"cards": [{"id": 1, "es": "uno"}, {"id": 2, "es": "dos"}, {"id": 3, "es": "tres"}, {"id": 5, "es": "cinco"}]})",
                                QStringLiteral("es"), QStringLiteral("fr")));
    // The new cards 1 and 3 get their states back; cards 2 and 5 have none. Card 4 leaves the
    // content but its state stays.
    const auto rows = c.select(QStringLiteral("SELECT id, card_stat_id FROM card ORDER BY id"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].optInt(QStringLiteral("card_stat_id")), 1);
    EXPECT_TRUE(rows[1].value(QStringLiteral("card_stat_id")).isNull());
    EXPECT_EQ(rows[2].optInt(QStringLiteral("card_stat_id")), 3);
    EXPECT_TRUE(rows[3].value(QStringLiteral("card_stat_id")).isNull());
    EXPECT_EQ(c.count(QStringLiteral("card_stat")), 3) << "a state whose card left the content stays for a later return";
}
