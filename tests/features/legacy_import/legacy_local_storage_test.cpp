/*
 * Exercises the recovery of an older app's web-view local storage from a temporary Library folder.
 * Helpers build byte-exact origin records and WebKit storage databases. Tests check value
 * decoding, origin parsing, the accessors' mapping of old values and the order in which candidate
 * files are tried. Recovery tests share one in-memory keychain behind a GlobalParamStore, and read
 * its raw items back. They follow the recovery state item ("legacy_local_storage", an attempt
 * count or "done") and the pending JSON report ("legacy_migration_report") through start(),
 * finish(), completeReport() and sendReport().
 */
#include "core/analytics/analytics.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/settings/text_scale.h"
#include "features/onboarding/language_choice_keys.h"
#include "features/legacy_import/legacy_import_keys.h"
#include "core/database/sql_value.h"
#include "core/log.h"
#include "features/legacy_import/legacy_local_storage_io.h"
#include "features/legacy_import/legacy_local_storage_recovery.h"
#include "support/course_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tolva;
using test::await;

namespace {

// Writes each UTF-16 code unit as its low byte, then its high byte, with no byte-order mark and no
// terminator; "é" (U+00E9) becomes E9 00. Characters outside the basic plane come out as two
// surrogate units, because the loop walks QChars.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A string of the origin file: length, 1 for Latin-1 or 0 for UTF-16, characters.
QByteArray originString(const QString &text, bool latin1)
{
    // The four-byte little-endian length counts characters, not bytes: "app" gives 03 00 00 00,
    // then flag 01, then the three letters. In UTF-16 mode the payload that follows is twice as
    // long as that count.
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(text.size()), out.data());
    out.append(char(latin1 ? 1 : 0));
    out.append(latin1 ? text.toLatin1() : utf16le(text));
    return out;
}

// One record is the scheme string, then the host string, then a one-byte flag for the port, then
// the port itself as two little-endian bytes when present; 8100 (0x1FA4) is written as A4 1F.
QByteArray originRecord(const QString &scheme, const QString &host, std::optional<quint16> port = {}, bool latin1 = true)
{
    QByteArray out = originString(scheme, latin1) + originString(host, latin1);
    out.append(char(port ? 1 : 0));
    if (port) {
        QByteArray p(2, '\0');
        qToLittleEndian<quint16>(*port, p.data());
        out.append(p);
    }
    return out;
}

// Parent folders are created first, so a fixture can sit deep in the Library tree. The ASSERT only
// returns from this helper; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A web storage file as the web view wrote it: values are UTF-16LE byte strings.
void writeStorage(const QString &path, const std::vector<std::pair<QString, QString>> &items)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // With ON CONFLICT REPLACE, a key given twice keeps its last value. Keys go in as UTF-8 text
    // and values as UTF-16LE blobs, so reading them back needs the blob decoding that the first
    // test checks.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE PRIMARY KEY NOT NULL, value BLOB NOT NULL)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const auto &[key, value] : items) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO ItemTable VALUES (?, ?)", -1, &stmt, nullptr);
        const QByteArray k = key.toUtf8();
        const QByteArray v = utf16le(value);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because k and v are destroyed at the end
        // of each loop pass.
        sqlite3_bind_text(stmt, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(stmt, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

// Builds storage straight from a key/value map, so the accessor tests need no file on disk.
LegacyLocalStorage storageOf(std::map<QString, QString> items)
{
    return LegacyLocalStorage(std::move(items));
}

// Counts the directories in the system temp folder that carry the reader's copy prefix, hidden
// ones included. Tests compare this count before and after a read to show that no copy is left
// behind.
int copiesLeftInTemp()
{
    return int(QDir(QDir::tempPath()).entryList({QStringLiteral("tolva_legacy_ls-*")}, QDir::Dirs | QDir::Hidden).size());
}

// Keeps every report passed to logLegacyMigration, so a test can count how many reports were sent
// and read their fields.
struct RecordingMigrationAnalytics final : Analytics {
    std::vector<LegacyMigrationReport> sent;
    void logLegacyMigration(const LegacyMigrationReport &report) override { sent.push_back(report); }
};

// Accepts every pair, so no recovered interface language is turned down during start().
bool anyUiValid(const QString &, const QString &)
{
    return true;
}

class LegacyLocalStorageTest : public ::testing::Test {
protected:
    QString lib(const QString &rel) const { return dir.filePath(QStringLiteral("Library/") + rel); }
    // Builds the newer layout: <data>/Default/<a>/<b>/origin holding the same record twice, which
    // legacyOriginOf requires. It returns the path of the storage database, which the caller must
    // still create with writeStorage. Passing other a/b names places a second origin beside the
    // first.
    QString newLayout(const QString &data, const QString &scheme, const char *a = "a1", const char *b = "b1")
    {
        const QString folder = lib(data + QStringLiteral("/Default/") + QLatin1String(a) + QLatin1Char('/') + QLatin1String(b));
        writeFile(folder + QStringLiteral("/origin"), originRecord(scheme, QStringLiteral("localhost")) +
                                                          originRecord(scheme, QStringLiteral("localhost")));
        return folder + QStringLiteral("/LocalStorage/localstorage.sqlite3");
    }
    LegacyLocalStorageRead read() { return await(readLegacyLocalStorage(dir.filePath(QStringLiteral("Library")))); }

    QTemporaryDir dir;
    // The store wraps this same keychain, so tests can seed raw items before start() and read what
    // recovery wrote.
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<GlobalParamStore> store = std::make_shared<GlobalParamStore>(keychain);
    // Returns nullopt for a missing key, which keeps "never written" apart from an empty value.
    std::optional<QString> item(const char *key) const
    {
        auto it = keychain->items.find(QString::fromLatin1(key));
        return it == keychain->items.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    // The tests show nullptr when there is nothing to import, when the file is unreadable and once
    // the state is "done"; a recovery object only when values were found.
    std::shared_ptr<LegacyLocalStorageRecovery> start()
    {
        return await(LegacyLocalStorageRecovery::start(store, anyUiValid, dir.filePath(QStringLiteral("Library"))));
    }
};

TEST(LegacyWebValues, ByteStringsAreUtf16LittleEndian)
{
    // Blobs decode as UTF-16LE and text passes through unchanged. A three-byte blob, which cannot
    // hold whole UTF-16 units, an integer and NULL all give nullopt.
    EXPECT_EQ(decodeWebKitValue(SqlValue(utf16le(QStringLiteral("été ✓")))), QStringLiteral("été ✓"));
    EXPECT_EQ(decodeWebKitValue(SqlValue(QStringLiteral("plain"))), QStringLiteral("plain"));
    EXPECT_EQ(decodeWebKitValue(SqlValue(QByteArray("abc"))), std::nullopt);
    EXPECT_EQ(decodeWebKitValue(SqlValue(42)), std::nullopt);
    EXPECT_EQ(decodeWebKitValue(SqlValue()), std::nullopt);
}

TEST(LegacyWebValues, OriginFileNeedsTwoEqualCompleteRecords)
{
    const QByteArray app = originRecord(QStringLiteral("app"), QStringLiteral("localhost"));
    // A port, when present, is left out of the result, and UTF-16 strings work like Latin-1 ones.
    // A single record, two different records or a second record one byte short are all refused.
    EXPECT_EQ(legacyOriginOf(app + app), QStringLiteral("app://localhost"));
    const QByteArray wide = originRecord(QStringLiteral("ionic"), QStringLiteral("localhost"), quint16(8100), false);
    EXPECT_EQ(legacyOriginOf(wide + wide), QStringLiteral("ionic://localhost"));
    EXPECT_EQ(legacyOriginOf(app), std::nullopt);
    EXPECT_EQ(legacyOriginOf(app + originRecord(QStringLiteral("app"), QStringLiteral("other"))), std::nullopt);
    EXPECT_EQ(legacyOriginOf((app + app).chopped(1)), std::nullopt);
    // Here the scheme field is four 0xFF bytes with no flag or characters after them; the expected
    // result is an empty scheme before "://localhost".
    QByteArray none(4, char(0xFF));
    none += originString(QStringLiteral("localhost"), true) + QByteArray(1, '\0');
    EXPECT_EQ(legacyOriginOf(none + none), QStringLiteral("://localhost"));
}

TEST(LegacyWebValues, AccessorsRoundSnapAndMapTheOldValues)
{
    struct Scale {
        const char *stored;
        std::optional<double> scale;
    };
    // From the expected values: stored sizes 18, 21, 26 and 30 give scales 1.15, 1.3, 1.75 and
    // 2.0. The sizes 15, 16 and 40, and non-numbers, give no scale.
    for (const auto &c : std::vector<Scale>{{"18", 1.15}, {"26", 1.75}, {"16", {}}, {"40", {}}, {"15", {}}, {"30", 2.0},
                                            {"21", 1.3}, {"big", {}}, {"null", {}}}) {
        EXPECT_EQ(storageOf({{"TOLVA.DISPLAY.fontSize", c.stored}}).textScale(), c.scale) << c.stored;
    }
    struct Rate {
        const char *stored;
        std::optional<QString> rate;
    };
    // Rates are rounded to one decimal ("0.75" to "0.8", "0.64" to "0.6"). Out-of-range values are
    // brought to the ends ("2" to "1.0", "0.1" to "0.3"). Zero, negatives, infinity, words and the
    // empty string give nothing.
    for (const auto &c : std::vector<Rate>{{"0.75", "0.8"}, {"2", "1.0"}, {"0", {}}, {"-1", {}}, {"0.1", "0.3"}, {"0.64", "0.6"},
                                           {"fast", {}}, {"inf", {}}, {"", {}}}) {
        EXPECT_EQ(storageOf({{"playbackRate", c.stored}}).playbackRate(), c.rate) << c.stored;
    }

    // The raw version string is kept while the language is mapped ("cn-lite" to "zh"). For a
    // "-varco" edition, the interface language is read from the translation key named after the
    // edition without "-lite".
    const auto chinese = storageOf({{"TOLVA.LNG.LANGUAGE_CURRENT_ORIGINAL", "cn-lite"}});
    EXPECT_EQ(chinese.learnedLanguage(), QStringLiteral("zh"));
    EXPECT_EQ(chinese.learnedCourse(), Course(QStringLiteral("zh")));
    EXPECT_EQ(chinese.cordovaAppVersion(), QStringLiteral("cn-lite"));
    const auto business = storageOf({{"TOLVA.LNG.LANGUAGE_CURRENT_ORIGINAL", "en-varco-lite"},
                                     {"TOLVA.LNG.LANGUAGE_TRANSLATION_en-varco", "fr"}});
    EXPECT_EQ(business.uiLanguage(), QStringLiteral("fr"));
    EXPECT_EQ(business.learnedCourse(), Course(QStringLiteral("en"), kBusinessSpecialization));
    // Not offered with that interface language: the plain course.
    EXPECT_EQ(storageOf({{"TOLVA.LNG.LANGUAGE_CURRENT_ORIGINAL", "en-varco"}, {"TOLVA.LNG.LANGUAGE_TRANSLATION", "ru"}}).learnedCourse(),
              Course(QStringLiteral("en")));

    // The email is trimmed and lower-cased. "google" is not kept as an auth method, while "apple"
    // is, as a later test shows. firstLaunch "false" means onboarding is done. Known keys mark the
    // storage as the old application's, and "theme" alone does not.
    const auto account = storageOf({{"userEmail", " Ana@Example.ORG "}, {"userPassword", "s3cret"}, {"authMethod", "google"},
                                    {"TOLVA.firstLaunch", "false"}});
    EXPECT_EQ(account.email(), QStringLiteral("ana@example.org"));
    EXPECT_EQ(account.authMethod(), std::nullopt);
    EXPECT_TRUE(account.onboardingDone());
    EXPECT_TRUE(account.belongsToOldApplication());
    EXPECT_FALSE(storageOf({{"theme", "dark"}}).belongsToOldApplication());
}

TEST_F(LegacyLocalStorageTest, BothLayoutsAreFoundSchemeBySchemeNewerFirst)
{
    const QString appNew = newLayout(QStringLiteral("WebKit/com.example.old/WebsiteData"), QStringLiteral("app"));
    writeStorage(appNew, {{"TOLVA.LNG.LANGUAGE_CURRENT_ORIGINAL", "it-lite"}});
    const QString fileOld = lib(QStringLiteral("WebKit/WebsiteData/LocalStorage/file__0.localstorage"));
    writeStorage(fileOld, {{"userEmail", "old@example.org"}});
    const QString appOld = lib(QStringLiteral("WebKit/WebsiteData/LocalStorage/app_localhost_0.localstorage"));
    writeStorage(appOld, {{"theme", "dark"}});
    // An origin of another scheme is no candidate.
    writeStorage(newLayout(QStringLiteral("WebKit/WebsiteData"), QStringLiteral("https"), "x", "y"), {{"userEmail", "web@x.org"}});

    const auto candidates = legacyLocalStorageCandidates(dir.filePath(QStringLiteral("Library")));
    std::vector<std::pair<QString, QString>> got;
    for (const auto &c : candidates)
        got.emplace_back(c.path, c.label);
    EXPECT_EQ(got, (std::vector<std::pair<QString, QString>>{{fileOld, "old file://"}, {appNew, "new app://"}, {appOld, "old app://"}}));

    const int before = copiesLeftInTemp();
    auto result = read();
    ASSERT_TRUE(std::holds_alternative<LegacyLocalStorageFound>(result));
    EXPECT_EQ(std::get<LegacyLocalStorageFound>(result).label, QStringLiteral("old file://"));
    EXPECT_EQ(std::get<LegacyLocalStorageFound>(result).storage.email(), QStringLiteral("old@example.org"));
    EXPECT_EQ(copiesLeftInTemp(), before);

    // Unrelated keys only: that candidate is skipped.
    QFile::remove(fileOld);
    result = read();
    ASSERT_TRUE(std::holds_alternative<LegacyLocalStorageFound>(result));
    EXPECT_EQ(std::get<LegacyLocalStorageFound>(result).label, QStringLiteral("new app://"));
    EXPECT_EQ(std::get<LegacyLocalStorageFound>(result).storage.learnedLanguage(), QStringLiteral("it"));
    // A Library folder that does not exist gives Absent, not an error.
    EXPECT_TRUE(std::holds_alternative<LegacyLocalStorageAbsent>(await(readLegacyLocalStorage(dir.filePath(QStringLiteral("none"))))));
    EXPECT_EQ(copiesLeftInTemp(), before);
}

TEST_F(LegacyLocalStorageTest, NothingFoundEndsTheRecoveryWithAPendingReport)
{
    LogCapture log;
    // With no files, start() returns nullptr, logs nothing, stores "done" and leaves a pending
    // report: absent, one attempt, no layout. The second start() is stopped by "done".
    EXPECT_EQ(start(), nullptr);
    EXPECT_TRUE(log.withTag(QStringLiteral("legacy-local-storage")).empty()) << "nothing to import, nothing to say";
    EXPECT_EQ(item("legacy_local_storage"), QStringLiteral("done"));
    const auto report = LegacyMigrationReport::fromParameters(nlohmann::ordered_json::parse(item("legacy_migration_report")->toStdString()));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->localStorage, LegacyLocalStorageResult::absent);
    EXPECT_EQ(report->attempts, 1);
    EXPECT_EQ(report->layout, std::nullopt);
    EXPECT_EQ(start(), nullptr); // done: not looked for again
}

TEST_F(LegacyLocalStorageTest, AnUnreadableFileGivesUpAfterThreeStarts)
{
    // 2048 bytes of 'z' are not an SQLite database. Each start() logs attempt n/3 and stores n as
    // the state, until the third attempt adds ", giving up" and stores "done". The report then
    // says unreadable after three attempts.
    writeFile(lib(QStringLiteral("WebKit/WebsiteData/LocalStorage/file__0.localstorage")), QByteArray(2048, 'z'));
    const int before = copiesLeftInTemp();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        LogCapture log;
        EXPECT_EQ(start(), nullptr);
        const QString expected = QStringLiteral("Cordova localStorage recovery file unreadable (attempt %1/3%2): SqliteException")
                                     .arg(attempt)
                                     .arg(attempt == 3 ? QStringLiteral(", giving up") : QString());
        EXPECT_TRUE(log.contains(QStringLiteral("legacy-local-storage"), expected)) << attempt;
        EXPECT_EQ(item("legacy_local_storage"), attempt == 3 ? QStringLiteral("done") : QString::number(attempt));
    }
    const auto report = LegacyMigrationReport::fromParameters(nlohmann::ordered_json::parse(item("legacy_migration_report")->toStdString()));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->localStorage, LegacyLocalStorageResult::unreadable);
    EXPECT_EQ(report->attempts, 3);
    EXPECT_EQ(copiesLeftInTemp(), before);
}

TEST_F(LegacyLocalStorageTest, TwoStagesCarryOnlyWhatTheApplicationLacks)
{
    // First stage: start() writes the course (Spanish, business edition), the interface language
    // and the raw version string. It keeps the text scale that was already set (1.3), not the
    // stored font size, so items() lists only the two language entries.
    writeStorage(newLayout(QStringLiteral("WebKit/WebsiteData"), QStringLiteral("ionic")),
                 {{"userEmail", "Ana@Example.org"}, {"userPassword", "pa'ss\"word"}, {"authMethod", "apple"},
                  {"TOLVA.LNG.LANGUAGE_CURRENT_ORIGINAL", "es-varco-lite"}, {"TOLVA.LNG.LANGUAGE_TRANSLATION_es-varco", "it"},
                  {"TOLVA.DISPLAY.fontSize", "24"}, {"playbackRate", "0.75"}, {"TOLVA.firstLaunch", "false"}});
    keychain->items[QStringLiteral("text_scale")] = QStringLiteral("1.3");
    LogCapture log;
    auto recovery = start();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(recovery->label(), QStringLiteral("new ionic://"));
    EXPECT_EQ(await(LanguageChoiceKeys(*store).currentCourse()), Course(QStringLiteral("es"), kBusinessSpecialization));
    EXPECT_EQ(await(LanguageChoiceKeys(*store).uiLanguage()), QStringLiteral("it"));
    EXPECT_EQ(await(LegacyImportKeys(*store).cordovaAppVersion()), QStringLiteral("es-varco-lite"));
    EXPECT_EQ(await(TextScaleKeys(*store).textScale()), 1.3); // kept
    EXPECT_EQ(recovery->items(), (std::set<LegacyRecoveredItem>{LegacyRecoveredItem::learnedLanguage, LegacyRecoveredItem::uiLanguage}));

    test::CourseDb c;
    auto settings = std::make_shared<SettingsRepository>(c.db);
    auto credentials = std::make_shared<CredentialStore>(settings, keychain);
    // Second stage: finish() writes the password, the auth method, the lowered email and the
    // onboarding flag. It writes the rounded playback rate into the course database's local
    // parameters, then stores "done" and a recovered report with five entries.
    await(recovery->finish(credentials, settings));
    EXPECT_EQ(await(credentials->password()), QStringLiteral("pa'ss\"word"));
    EXPECT_EQ(await(credentials->authMethod()), QStringLiteral("apple"));
    EXPECT_EQ(await(store->accountEmail()), QStringLiteral("ana@example.org"));
    EXPECT_TRUE(await(OnboardingKeys(*store).onboardingDone()));
    EXPECT_EQ(c.localParam(QStringLiteral("playbackRate")), QStringLiteral("0.8"));
    EXPECT_EQ(item("legacy_local_storage"), QStringLiteral("done"));
    const auto report = LegacyMigrationReport::fromParameters(nlohmann::ordered_json::parse(item("legacy_migration_report")->toStdString()));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->localStorage, LegacyLocalStorageResult::recovered);
    EXPECT_EQ(report->layout, QStringLiteral("new ionic://"));
    EXPECT_EQ(report->authMethod, QStringLiteral("apple"));
    EXPECT_EQ(report->recovered.size(), 5u);
    // Exactly one tagged log line tells of the import, and no captured log line holds the
    // password.
    EXPECT_EQ(log.withTag(QStringLiteral("legacy-local-storage")).size(), 1u) << "the import is told";
    // The password is in no log line.
    for (const auto &r : log.records())
        EXPECT_FALSE(r.message.contains(QStringLiteral("pa'ss"))) << r.message.toStdString();
}

TEST_F(LegacyLocalStorageTest, AnotherAccountOnTheDeviceKeepsItsPassword)
{
    writeStorage(lib(QStringLiteral("WebKit/WebsiteData/LocalStorage/file__0.localstorage")),
                 {{"userEmail", "ana@example.org"}, {"userPassword", "old"}});
    // The keychain already holds another account's email. finish() then sets no password, keeps
    // the existing email and reports no recovered items.
    keychain->items[QStringLiteral("account_email")] = QStringLiteral("bob@example.org");
    auto recovery = start();
    ASSERT_TRUE(recovery);
    test::CourseDb c;
    auto settings = std::make_shared<SettingsRepository>(c.db);
    auto credentials = std::make_shared<CredentialStore>(settings, keychain);
    await(recovery->finish(credentials, settings));
    EXPECT_EQ(await(credentials->password()), std::nullopt);
    EXPECT_EQ(await(store->accountEmail()), QStringLiteral("bob@example.org"));
    EXPECT_TRUE(recovery->items().empty());
}

TEST_F(LegacyLocalStorageTest, TheReportIsSentOnlyWithConsentAndOnlyOnce)
{
    auto analytics = std::make_shared<RecordingMigrationAnalytics>();
    EXPECT_EQ(start(), nullptr); // absent: a pending report
    // This call (second argument true) writes the course-file outcome and its skipped-row count
    // into the pending report. No privacy choice is given, so nothing is sent.
    await(LegacyLocalStorageRecovery::completeReport(store, true, QStringLiteral("en"), QStringLiteral("imported"), 2, std::nullopt, analytics));
    auto pending = LegacyMigrationReport::fromParameters(nlohmann::ordered_json::parse(item("legacy_migration_report")->toStdString()));
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->tolvaDbOutcome, QStringLiteral("imported"));
    EXPECT_EQ(pending->tolvaDbRowsSkipped, 2);

    PrivacyChoice refused;
    // With the third argument false the report stays. With true and statistics refused, the report
    // is dropped without being sent.
    await(LegacyLocalStorageRecovery::sendReport(store, refused, false, analytics));
    EXPECT_TRUE(item("legacy_migration_report").has_value()); // not supported: nothing happens
    await(LegacyLocalStorageRecovery::sendReport(store, refused, true, analytics));
    EXPECT_FALSE(item("legacy_migration_report").value_or(QString()).size());
    EXPECT_TRUE(analytics->sent.empty());

    // The saved report is put back. Allowing statistics then sends it once, still with the
    // language "en" from the first fill and not "fr", and clears it, so the next sendReport finds
    // nothing to send.
    keychain->items[QStringLiteral("legacy_migration_report")] = QString::fromStdString(pending->toParameters().dump());
    PrivacyChoice allowed;
    allowed.statistics = true;
    await(LegacyLocalStorageRecovery::completeReport(store, false, QStringLiteral("fr"), std::nullopt, 0, allowed, analytics));
    ASSERT_EQ(analytics->sent.size(), 1u);
    EXPECT_EQ(analytics->sent[0].tolvaDbLanguage, QStringLiteral("en")); // filled once only
    await(LegacyLocalStorageRecovery::sendReport(store, allowed, true, analytics));
    EXPECT_EQ(analytics->sent.size(), 1u);

    // An item that does not parse as JSON is removed, not sent.
    keychain->items[QStringLiteral("legacy_migration_report")] = QStringLiteral("{not json");
    await(LegacyLocalStorageRecovery::sendReport(store, allowed, true, analytics));
    EXPECT_FALSE(item("legacy_migration_report").value_or(QString()).size());
}

} // namespace

TEST(LegacyImportKeys, EachPreviousCourseFileHasItsOwnOutcomeItem)
{
    const auto kc = std::make_shared<MemoryKeychain>();
    // Each course file name gets its own keychain item, named "legacy_tolvadb_import:" plus the
    // file name. Another file's outcome stays unset.
    const LegacyImportKeys keys{GlobalParamStore(kc)};
    await(keys.setLegacyImportOutcome(QStringLiteral("tolvaDB_en-lite"), QStringLiteral("imported")));
    EXPECT_EQ(kc->items[QStringLiteral("legacy_tolvadb_import:tolvaDB_en-lite")], QStringLiteral("imported"));
    EXPECT_EQ(await(keys.legacyImportOutcome(QStringLiteral("tolvaDB_en-lite"))), QStringLiteral("imported"));
    EXPECT_EQ(await(keys.legacyImportOutcome(QStringLiteral("tolvaDB_es-lite"))), std::nullopt);
}
