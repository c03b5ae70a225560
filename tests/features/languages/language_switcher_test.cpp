/*
 * Drives LanguageSwitcher end to end against a local content store. Each test starts on an English
 * course whose database is filled from generated content, with French as the interface. It then
 * switches courses or interfaces and checks the current database, the course provider, the stored
 * choices, the cache folder, the push topics and the switch count. publish writes a content file
 * where the store serves it, and current and firstCard read the database the holder now uses.
 * Failures are caught by failureOf and checked with expectStillOn. TearDown closes retired
 * databases before dropping the container and closes the current one last.
 */
#include "features/product/current_course.h"
#include "features/onboarding/language_choice_keys.h"
#include "core/errors.h"
#include "features/content/content_store.h"
#include "features/course_database/db_holder.h"
#include "core/storage/app_directories.h"
#include "features/device_settings/global_param_store.h"
#include "features/languages/course_switch_hooks.h"
#include "features/languages/language_providers.h"
#include "features/languages/language_sheet_model.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/notifications/push_service.h"
#include "core/log.h"
#include "shell/composition.h"
#include "support/file_modes.h"
#include "support/local_content_store.h"
#include "support/picky_keychain.h"
#include "support/qt_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace tolva;

namespace {

// A content document of three cards in `learned`, translated into `translation`.
QByteArray switchContentOf(const QString &learned, const QString &translation, const QString &word)
{
    // Each card carries its word under the learned language code and t1..t3 under the translation
    // code; for example, learned es with word hola gives card 1 as es: hola1, fr: t1. The one
    // category's name key is name_ plus the translation code.
    QJsonArray cards;
    for (int i = 1; i <= 3; ++i)
        cards.append(QJsonObject{{"id", i}, {learned, word + QString::number(i)}, {translation, "t" + QString::number(i)}, {"category", "c1"}});
    const QJsonObject doc{{"categories", QJsonArray{QJsonObject{{"id", "c1"}, {"name_" + translation, "Mots"}}}}, {"cards", cards}};
    // The compact JSON bytes are what both the served files and switchLanguageContent receive.
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

class LanguageSwitcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store must be listening before its URL is captured in the content cache override
        // below.
        ASSERT_TRUE(server.listen());
        // The initial English database is filled with English-French content before the container
        // exists. Tests compare the holder's databases against it and read card 1 from it.
        initial = std::make_shared<AppDatabase>(openAppDatabaseExecutor(QStringLiteral("en")));
        test::await(switchLanguageContent(initial, switchContentOf("en", "fr", "hello"), "en", "fr"));
        // The application's hooks (push topic, repositories), unless the test records them.
        std::vector<Override> overrides = applicationOverrides();
        // The holder starts on this prepared database instead of opening one itself.
        overrides.push_back(databaseHolderProvider.overrideWith([db = initial] { return std::make_unique<DbHolder>(db); }));
        overrides.push_back(globalParamStoreProvider.overrideWithValue(std::make_shared<GlobalParamStore>(keychain)));
        // The legacy finder returns an empty list for every course.
        overrides.push_back(legacyTolvaDbFinderProvider.overrideWithValue(LegacyFinder([](const Course &) { return QStringList(); })));
        const QString support = supportDir.path();
        // Downloads go to the local store under /ios, and cached content lands in the temporary
        // support folder, where tests look for content_cache/ files.
        overrides.push_back(languageContentCacheProvider.overrideWithValue(std::make_shared<LanguageContentCache>(
            [](QUrl url, DownloadProgress progress, qint64 limit) { return downloadContent(std::move(url), std::move(progress), limit); },
            [support] { return support; }, [store = server.url(QStringLiteral("/ios"))] { return store; })));
        // recordHooks is read here, so a subclass must set it before calling this SetUp.
        if (recordHooks)
            overrides.push_back(courseSwitchHooksProvider.overrideWithValue(recordingHooks()));
        c = std::make_unique<ProviderContainer>(std::move(overrides));
        // The interface (French) and the course (English) are set before the switcher is fetched.
        // The course listener is added last, so courses only gathers the changes the tests make.
        c->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr")));
        c->readNotifier(courseProvider).set(Course("en"));
        switcher = &c->readNotifier(languageSwitcherProvider);
        sub = c->listen(courseProvider, [this](const Course &course) { courses << course.code(); });
    }
    void TearDown() override
    {
        sub.close();
        // The current database is taken before the container is reset, because the holder goes
        // with the container. Retired databases are closed first, and the current one only once
        // the container is gone.
        auto &holder = c->readNotifier(databaseHolderProvider);
        const AppDatabasePtr current = holder.current();
        test::await(holder.closeRetired().wait());
        c.reset();
        test::await(current->close());
    }

    void publish(const QString &code, const QString &learned, const QString &translation, const QString &word)
    {
        // For publish("es", "es", "fr", "hola") the file is ios/es/sw/tolva_content_fr_es.json.
        // The course code and the learned language may differ, as with en-sanvo and en.
        server.writeFile(QStringLiteral("ios/%1/sw/tolva_content_%2_%1.json").arg(code, translation), switchContentOf(learned, translation, word));
    }
    AppDatabasePtr current() { return c->readNotifier(databaseHolderProvider).current(); }
    QString firstCard(const AppDatabasePtr &db)
    {
        // Returns card 1's original text, which switchContentOf sets to the word plus 1, such as
        // hola1.
        return test::await(db->customSelect(QStringLiteral("SELECT original FROM card WHERE id = 1"))).at(0).textValue(QStringLiteral("original"));
    }
    QString fileOf(const AppDatabasePtr &db) { return QFileInfo(db->connection()->path()).fileName(); }
    // Counts the course switches that were announced.
    int switches() { return c->read(courseSwitchedProvider); }
    // Awaits the task and hands back what it threw, or null when it finished, so tests can check a
    // failure without stopping.
    std::exception_ptr failureOf(QCoro::Task<void> task)
    {
        try {
            test::await(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }
    // Everything of the previous course is still in place.
    void expectStillOn(const Course &course, const AppDatabasePtr &db, int published)
    {
        EXPECT_EQ(current(), db);
        EXPECT_EQ(c->read(courseProvider), course);
        EXPECT_EQ(switches(), published);
        // Progress must be back at its default value, not left in a phase of the failed switch.
        EXPECT_EQ(c->read(languageSwitchProgressProvider), LanguageSwitchProgress{});
        EXPECT_TRUE(switcher->state().hasError());
        EXPECT_FALSE(switcher->isLoading());
        // Reading card 1 must still work on the previous database.
        EXPECT_NO_THROW(firstCard(db)) << "the previous database is open";
    }

    // Hooks that only say when they run, in `events`.
    CourseSwitchHooks recordingHooks()
    {
        CourseSwitchHooks hooks;
        // Each hook only records its call; followCourse also records the target course code.
        hooks.followCourse = [this](ProviderContainer &, QString target) -> QCoro::Task<void> {
            events << QStringLiteral("follow ") + target;
            co_return;
        };
        hooks.dropCourseContent = [this](ProviderContainer &) { events << QStringLiteral("drop"); };
        return hooks;
    }

    // Read in SetUp when the overrides are built.
    bool recordHooks = false;
    QStringList events;
    // Declared before server, which is built from a path inside it, so the folder exists first.
    QTemporaryDir supportDir;
    test::LocalContentStore server{supportDir.filePath(QStringLiteral("store"))};
    // Shared with the global parameter store; tests add key names to its refused list to make
    // those writes fail.
    std::shared_ptr<test::PickyKeychain> keychain = std::make_shared<test::PickyKeychain>();
    AppDatabasePtr initial;
    std::unique_ptr<ProviderContainer> c;
    LanguageSwitcher *switcher = nullptr;
    // Kept open until TearDown so the course listener stays registered.
    ProviderSubscription sub;
    QStringList courses;
};

class CourseSwitchHooksTest : public LanguageSwitcherTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, which adds the recording hooks only when this is true.
        recordHooks = true;
        LanguageSwitcherTest::SetUp();
    }
};

} // namespace

// The features above the languages follow a switch through the hooks: a course switch moves
// what follows the course before the content is dropped and the switch is announced; an
// interface switch only drops the content.
TEST_F(CourseSwitchHooksTest, RunInTheOrderOfTheSwitch)
{
    publish("es", "es", "fr", "hola");
    // The German content is needed for the interface switch at the end of the test.
    publish("es", "es", "de", "hola");
    // The switch announcement is recorded alongside the hooks, so the order of all three can be
    // compared.
    auto announced = c->listen(courseSwitchedProvider, [this](int) { events << QStringLiteral("switched"); });
    test::await(switcher->switchTo(Course("es")));
    EXPECT_EQ(events, QStringList({"follow es", "drop", "switched"}));
    events.clear();
    test::await(switcher->switchInterface(QStringLiteral("de")));
    // An interface switch neither follows a course nor announces a switch.
    EXPECT_EQ(events, QStringList({"drop"}));
}

TEST_F(LanguageSwitcherTest, SwitchesBetweenDownloadedCachedAndShippedCourses)
{
    publish("es", "es", "fr", "hola");
    const auto store = c->read(globalParamStoreProvider);
    QList<LanguageSwitchProgress> progress;
    // Every progress value is kept, so a phase that passed before the switch ended can still be
    // seen.
    auto progressSub = c->listen(languageSwitchProgressProvider, [&](const LanguageSwitchProgress &p) { progress << p; });

    // Downloaded from the content store, then kept in the cache.
    test::await(switcher->switchTo(Course("es")));
    // Each course has its own database file named after its code.
    EXPECT_EQ(fileOf(current()), QStringLiteral("quendrel_es.db"));
    EXPECT_EQ(firstCard(current()), QStringLiteral("hola1"));
    EXPECT_EQ(c->read(courseProvider), Course("es"));
    EXPECT_EQ(test::await(LanguageChoiceKeys(*store).currentCourse()), Course("es"));
    EXPECT_EQ(test::await(LanguageChoiceKeys(*store).uiForTarget("es")), QStringLiteral("fr")) << "the interface in use is remembered";
    EXPECT_EQ(switches(), 1);
    // The swap retires the initial database rather than closing it.
    EXPECT_EQ(c->readNotifier(databaseHolderProvider).retired(), initial);
    // The downloaded content is cached under the interface and course codes, fr and es.
    EXPECT_TRUE(QFile::exists(supportDir.filePath("content_cache/tolva_content_fr_es.json")));
    EXPECT_EQ(c->read(pushMessagingProvider)->topics(), QStringList({"all", "lang_es"}));
    test::processEvents();
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.back(), LanguageSwitchProgress{});
    // The applying phase must have been reported at some point, and progress must return to its
    // default value afterward.
    EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](const auto &p) { return p.phase == LanguageSwitchPhase::applying; }));

    // Back to the shipped course: its own database file again.
    test::await(switcher->switchTo(Course("en")));
    EXPECT_EQ(fileOf(current()), QStringLiteral("quendrel_en.db"));
    // The shipped course gets a new database object, not the initial one.
    EXPECT_NE(current(), initial);
    EXPECT_EQ(c->read(courseProvider), Course("en"));
    EXPECT_EQ(switches(), 2);

    // From the cache: the store is no longer asked.
    server.clearRequests();
    // With the store refusing and its request log empty, a successful switch shows the cached file
    // was used.
    server.setRefuse(true);
    test::await(switcher->switchTo(Course("es")));
    EXPECT_EQ(firstCard(current()), QStringLiteral("hola1"));
    EXPECT_EQ(switches(), 3);
    EXPECT_TRUE(server.requests().empty());

    // The current course again: nothing happens.
    test::await(switcher->switchTo(Course("es")));
    EXPECT_EQ(switches(), 3);
    test::processEvents();
    // The listener saw one change per real switch; the repeated switch to es added none.
    EXPECT_EQ(courses, QStringList({"es", "en", "es"}));
}

TEST_F(LanguageSwitcherTest, EveryShippedCourseSwitchesWithoutAConnection)
{
    // The content store is out of reach: both shipped courses still switch, with what the
    // screens need to show content (bonus packs, the lesson root with the page of "Why so
    // many?", dialogues).
    server.setRefuse(true);
    struct Case {
        const char *ui;
        const char *course;
        const char *word;
        const char *meaning;
    };
    // Each case pairs an interface with a course; the word and meaning are card 101001's expected
    // original and translation in that pair.
    const Case cases[] = {
        {"en", "fr", "bonjour", "hello, good morning"},
        {"fr", "en", "hello", "bonjour"},
    };
    for (const Case &k : cases) {
        c->readNotifier(appLocaleProvider).set(QLocale(QString::fromLatin1(k.ui)));
        test::await(switcher->switchTo(Course(QString::fromLatin1(k.course))));
        EXPECT_EQ(c->read(courseProvider), Course(QString::fromLatin1(k.course)));
        const auto rows = test::await(current()->customSelect(QStringLiteral("SELECT original, translation FROM card WHERE id = 101001")));
        ASSERT_EQ(rows.size(), 1u) << k.course;
        EXPECT_EQ(rows[0].textValue(QStringLiteral("original")), QString::fromUtf8(k.word));
        EXPECT_EQ(rows[0].textValue(QStringLiteral("translation")), QString::fromUtf8(k.meaning));
        const auto count = [&](const QString &sql) {
            return test::await(current()->customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM ") + sql)).at(0).intValue(QStringLiteral("n"));
        };
        EXPECT_GE(count(QStringLiteral("card")), 800) << k.course;
        EXPECT_GE(count(QStringLiteral("category WHERE father_cat_id = 'bonus_130000'")), 3) << k.course;
        // Wrapping tags in commas makes mem match only as a whole entry of the comma list, not as
        // part of a longer tag.
        EXPECT_GE(count(QStringLiteral("card WHERE (',' || tags || ',') LIKE '%,mem,%'")), 5) << k.course;
        EXPECT_GE(count(QStringLiteral("card WHERE (',' || tags || ',') LIKE '%,mature,%'")), 5) << k.course;
        EXPECT_EQ(count(QStringLiteral("card WHERE typeCard = 'dialog' AND category LIKE 'dialog_%'")), 5) << k.course;
        EXPECT_EQ(count(QStringLiteral("category WHERE upper(type) = 'LESSON' AND father_cat_id IS NULL")), 1) << k.course;
        EXPECT_EQ(count(QStringLiteral("card WHERE id = 1646875 AND typeCard = 'PAGE'")), 1) << k.course;
        EXPECT_GE(count(QStringLiteral("card WHERE typeCard = 'PAGE'")), 4) << k.course;
        EXPECT_GE(count(QStringLiteral("category WHERE id LIKE 'dialog_%' AND father_cat_id = '190000'")), 3) << k.course;
    }
    // No case sent any request to the refusing store.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LanguageSwitcherTest, QuickSwitchesRunInOrder)
{
    publish("de", "de", "fr", "hallo");
    publish("it", "it", "fr", "ciao");
    // The three switches start without being awaited. Awaiting only the last one drives all three
    // in the order they were asked.
    auto first = switcher->switchTo(Course("de"));
    auto second = switcher->switchTo(Course("it"));
    auto third = switcher->switchTo(Course("it"));
    test::await(std::move(third));
    EXPECT_EQ(c->read(courseProvider), Course("it"));
    EXPECT_EQ(fileOf(current()), QStringLiteral("quendrel_it.db"));
    EXPECT_EQ(switches(), 2) << "the second call for the same course finds it current";
    test::processEvents();
    EXPECT_EQ(courses, QStringList({"de", "it"}));
    const QStringList topics = c->read(pushMessagingProvider)->topics();
    // Both followed courses have topics here; the check does not require lang_de to be gone.
    EXPECT_TRUE(topics.contains("lang_de") && topics.contains("lang_it")) << topics.join(' ').toStdString();
}

TEST_F(LanguageSwitcherTest, AFailureBeforeTheSwapLeavesThePreviousCourseInPlace)
{
    const auto store = c->read(globalParamStoreProvider);
    struct Case {
        const char *name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"download refused", [&] { server.setStatusOverride(404); }},
        {"content that is not JSON",
         [&] { server.writeFile("ios/ko/sw/tolva_content_fr_ko.json", "<html>maintenance</html>"); }},
        {"content of another shape",
         [&] { server.writeFile("ios/ko/sw/tolva_content_fr_ko.json", R"({"categories":[],"cards":[{"id":"x"}]})"); }},
        // A captive portal's page cached by an earlier version: dropped, so the next switch
        // downloads again.
        {"a bad file in the cache",
         [&] {
             // The bad file is in the cache before the switch and must be gone after it.
             QDir().mkpath(supportDir.filePath("content_cache"));
             QFile bad(supportDir.filePath("content_cache/tolva_content_fr_ko.json"));
             ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
             bad.write("<html>Sign in to the Wi-Fi</html>");
         }},
    };
    for (const auto &k : cases) {
        // The status override is reset at the start of each case, so a 404 from the first case
        // does not carry into later ones.
        server.setStatusOverride(std::nullopt);
        k.arrange();
        const auto error = failureOf(switcher->switchTo(Course("ko")));
        EXPECT_TRUE(error) << k.name;
        // Nothing moved: the course is still English, the database is the initial one, and no
        // switch was announced.
        expectStillOn(Course("en"), initial, 0);
        // No choice is stored and no push topic is followed for the failed course.
        EXPECT_FALSE(test::await(LanguageChoiceKeys(*store).currentCourse())) << k.name;
        EXPECT_FALSE(test::await(LanguageChoiceKeys(*store).uiForTarget("ko"))) << k.name;
        EXPECT_EQ(c->read(pushMessagingProvider)->topics(), QStringList()) << k.name;
        EXPECT_FALSE(QFile::exists(supportDir.filePath("content_cache/tolva_content_fr_ko.json"))) << "nothing unusable is kept: " << k.name;
    }

    // The failures did not block the queue.
    publish("ko", "ko", "fr", "annyeong");
    // After the four failures, the published ko switches and is the first switch announced.
    test::await(switcher->switchTo(Course("ko")));
    EXPECT_EQ(c->read(courseProvider), Course("ko"));
    EXPECT_EQ(switches(), 1);
}

// A disk that is full when the downloaded course is cached: the switch fails with the system's
// reason in its message and in the log, and the previous course stays.
TEST_F(LanguageSwitcherTest, ACacheThatCannotBeWrittenSaysWhy)
{
    // Three cards of 100000 characters each make content far larger than the 16 KiB the full disk
    // allows.
    publish("ko", "ko", "fr", QString(100000, QLatin1Char('x')));
    LogCapture log;
    std::exception_ptr error;
    {
        // The full disk lasts only for the switch; leaving the block lifts it before the checks
        // run.
        const test::FullDisk full(16 * 1024);
        error = failureOf(switcher->switchTo(Course("ko")));
    }
    ASSERT_TRUE(error);
    // EFBIG's system text, in the local encoding, is expected both in the error message and in a
    // log line tagged language.
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    const QString message = describeError(error).text;
    // The message is in French, the interface set in SetUp.
    EXPECT_TRUE(message.contains(QStringLiteral("cache de contenu impossible à écrire")) && message.contains(reason)) << qPrintable(message);
    const auto lines = log.withTag(QStringLiteral("language"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogRecord &r) { return r.message.contains(reason); }))
        << "the log says why";
    expectStillOn(Course("en"), initial, 0);
    EXPECT_FALSE(QFile::exists(supportDir.filePath("content_cache/tolva_content_fr_ko.json")));
}

// The swap already made the new database current: a later failure must not close it.
TEST_F(LanguageSwitcherTest, AFailureAfterTheSwapKeepsTheNewDatabaseOpen)
{
    publish("ru", "ru", "fr", "privet");
    // The keychain refuses the key current_course_specialization, so writing that key fails once
    // the new database is already current.
    keychain->refused << QStringLiteral("current_course_specialization");
    EXPECT_TRUE(failureOf(switcher->switchTo(Course("ru"))));
    const AppDatabasePtr now = current();
    EXPECT_EQ(fileOf(now), QStringLiteral("quendrel_ru.db"));
    EXPECT_EQ(firstCard(now), QStringLiteral("privet1")) << "the current database is still open";
    EXPECT_EQ(c->read(courseProvider), Course("ru")) << "the course follows the current database";
    EXPECT_TRUE(switcher->state().hasError());
    EXPECT_EQ(c->read(languageSwitchProgressProvider), LanguageSwitchProgress{});
    // The failed switch is not announced, even though the course provider already follows the new
    // database.
    EXPECT_EQ(switches(), 0);
}

TEST_F(LanguageSwitcherTest, InterfaceChoices)
{
    const auto store = c->read(globalParamStoreProvider);
    // Only a French translation is published for the course code en-sanvo.
    publish("en-sanvo", "en", "fr", "doctor");
    // Polish interface: the medical English course is not offered in Polish, so its first
    // interface is taken and remembered for English.
    c->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("pl")));
    test::await(switcher->switchTo(Course("en", "sanvo")));
    EXPECT_EQ(uiLanguageCode(c->read(appLocaleProvider)), QStringLiteral("fr"));
    EXPECT_EQ(test::await(LanguageChoiceKeys(*store).uiLanguage()), QStringLiteral("fr"));
    // The remembered interface is stored under the learned language en, not under the course code
    // en-sanvo.
    EXPECT_EQ(test::await(LanguageChoiceKeys(*store).uiForTarget("en")), QStringLiteral("fr"));

    // The English interface cannot learn English: the default interface for it.
    publish("es", "es", "en", "hola");
    c->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("en")));
    test::await(switcher->switchTo(Course("es")));
    // English stays the interface for Spanish, whose content was published with an English
    // translation.
    EXPECT_EQ(uiLanguageCode(c->read(appLocaleProvider)), QStringLiteral("en"));
    // English is stored as the interface for English; the next switch must replace it with the
    // default interface for that pair.
    test::await(LanguageChoiceKeys(*store).setUiForTarget("en", "en"));
    test::await(switcher->switchTo(Course("en")));
    EXPECT_EQ(uiLanguageCode(c->read(appLocaleProvider)), uiLanguageCode(defaultUiLocaleFor("en", "en")));
}

// An interface change asked during a course switch installs its content into the new course.
TEST_F(LanguageSwitcherTest, AnInterfaceSwitchWaitsBehindARunningCourseSwitch)
{
    publish("es", "es", "fr", "hola");
    publish("es", "es", "de", "hola");
    // The course switch is left running, and isLoading is already true before it is awaited.
    auto switching = switcher->switchTo(Course("es"));
    EXPECT_TRUE(switcher->isLoading());
    auto changing = switcher->switchInterface(QStringLiteral("de"));
    // Awaiting only the interface switch is enough, since it runs after the course switch queued
    // ahead of it.
    test::await(std::move(changing));
    EXPECT_EQ(c->read(courseProvider), Course("es"));
    EXPECT_EQ(uiLanguageCode(c->read(appLocaleProvider)), QStringLiteral("de"));
    // The new database records de as the content translation now in use.
    const auto translation = test::await(current()->customSelect(
        QStringLiteral("SELECT value FROM local_param WHERE name = 'content_translation'")));
    EXPECT_EQ(translation.at(0).textValue(QStringLiteral("value")), QStringLiteral("de"));
    // The interface switch keeps the same course database file.
    EXPECT_EQ(fileOf(current()), QStringLiteral("quendrel_es.db"));

    // An interface the course does not allow is refused without a change.
    test::await(switcher->switchInterface(QStringLiteral("es")));
    EXPECT_EQ(uiLanguageCode(c->read(appLocaleProvider)), QStringLiteral("de"));
    // The refused interface leaves the course in place, and ensureTarget on the current course
    // gives a true result.
    EXPECT_TRUE(test::await(switcher->ensureTarget(Course("es"))));
}

TEST(LanguageSwitchOverlay, PercentText)
{
    EXPECT_EQ(switchPercentText(0.37), QStringLiteral("37%"));
    // 0.996 rounds up to 100%, and a missing fraction gives an empty text.
    EXPECT_EQ(switchPercentText(0.996), QStringLiteral("100%"));
    EXPECT_EQ(switchPercentText(std::nullopt), QString());
}

// A pill switches the course and closes the sheet; a failed switch leaves it open with a text.
TEST_F(LanguageSwitcherTest, LearningSheetSwitchesFromItsPills)
{
    LanguageSheetModel sheet(nullptr, c.get());
    QStringList codes;
    for (const auto &pill : sheet.pillList())
        codes << pill.code;
    // The pills come in this fixed order, with the course in use, en, first and marked current.
    EXPECT_EQ(codes, QStringList({"en", "en-varco", "en-sanvo", "es", "es-varco", "pt", "de", "it", "ru", "cn", "jp", "ko", "ar"}));
    EXPECT_TRUE(sheet.pillList().front().current);

    QStringList chosen;
    QObject::connect(&sheet, &LanguageSheetModel::chosen, &sheet, [&](const QString &code) { chosen << code; });
    // A 503 from the store makes the pt download fail. choose runs asynchronously, so the loop
    // waits for the error text to appear.
    server.setStatusOverride(503);
    sheet.choose(int(codes.indexOf("pt")));
    ASSERT_TRUE(test::processUntil([&] { return !sheet.errorText().isEmpty(); }));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_FALSE(sheet.busy());

    server.setStatusOverride(std::nullopt);
    publish("pt", "pt", "fr", "ola");
    // The same pill, chosen again after publishing, succeeds, emits chosen once and clears the
    // earlier error.
    sheet.choose(int(codes.indexOf("pt")));
    ASSERT_TRUE(test::processUntil([&] { return !chosen.isEmpty(); }));
    EXPECT_EQ(chosen, QStringList{"pt"});
    EXPECT_EQ(c->read(courseProvider), Course("pt"));
    EXPECT_TRUE(sheet.errorText().isEmpty());
}
