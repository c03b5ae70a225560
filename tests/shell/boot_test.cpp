/*
 * Tests the application start-up (Boot) against a rig whose outside operations are lambdas that
 * record their calls, over a real SQLite file in a temporary directory. Each test builds a BootRig
 * and takes its BootServices, sometimes replacing entries or adding provider overrides. It then
 * constructs Boot, drives runMain through the event loop, and checks the stage, the order of
 * recorded calls and step labels, the diagnostics, and what the provider container holds. Tests
 * that control time install a FakeClock or FakeTimers as process-wide instances and set them back
 * to null only after the rig and Boot are gone. The exit tests use finishWritesBeforeExit with
 * fake timers to pin down its two-second bound.
 */
#include "core/analytics/analytics.h"
#include "features/account/credential_store.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/legacy_import/legacy_migration_report.h"
#include "core/boot_diagnostics.h"
#include "core/clock.h"
#include "core/crash_reporter.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "shell/boot.h"
#include "core/writes_in_flight.h"
#include "features/attribution/attribution_service.h"
#include "features/languages/course_switch_hooks.h"
#include "features/learning/learning_repository.h"
#include "features/privacy/privacy_provider.h"
#include "features/notifications/notifications.h"
#include "core/error_marks.h"
#include "core/storage/app_directories.h"
#include "features/device_settings/install_marker.h"
#include "features/home_screens/home_providers.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/progress/progress_providers.h"
#include "features/progress/stats_repository.h"
#include "core/state/provider_scope.h"
#include "features/content/content_update.h"
#include "support/held_keychain.h"
#include "support/local_content_store.h"
#include "support/recording_sync_controller.h"
#include "support/qt_test_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tolva;

namespace {

// A start-up whose outside operations record their calls; the database is a real file.
struct BootRig {
    // Declared first so it is built before databasePath, which reads its path; the directory and
    // the database file in it are removed with the rig.
    QTemporaryDir dir;
    // The same memory keychain is handed to Boot through services().keychain and set as the
    // application keychain, so tests read and seed its items map directly.
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    // One entry per service call, in call order; openDatabase appends the course code, so a run
    // for the English course records "openDatabase en".
    QStringList calls;
    // The content store that the start's update read from.
    QString updatedFrom;
    // Every label passed to onStep, in order; tests use the presence of one label (B13, B14,
    // B24.9) to tell how far the start has gone.
    QStringList steps;
    // Awaited by the rig's updateContentIfStale; the default answers false at once, and tests
    // replace it with a body that waits 60 s of fake time to hold that step open.
    std::function<QCoro::Task<bool>()> update = []() -> QCoro::Task<bool> { co_return false; };
    // Answer of contentTranslationMismatch; when true, the start waits up to 45 s for the content
    // update instead of 15 s.
    bool mismatch = false;
    // Returned as is by importLegacyProgressionIfAny; tests set an imported outcome to change what
    // the start reports and adopts.
    LegacyImportAttempt attempt;
    // Depends on dir being declared above: members are initialised in declaration order, so moving
    // this line up would read a not-yet-built QTemporaryDir.
    QString databasePath = dir.filePath(QStringLiteral("quendrel_en.db"));
    // What the starts of the analytics services give: the first, then the second from the first.
    AnalyticsPtr firstBackend;
    // When null, initPostHog hands back the backend it was given, so the container ends up with
    // the first backend.
    AnalyticsPtr wrappedBackend;
    // The backend initPostHog was called with, kept to prove the second start wraps the first
    // one's result, null included.
    AnalyticsPtr wrappedFrom;
    // Captures log records for the rig's lifetime; tests look them up by tag and by message
    // prefix.
    LogCapture log;

    // Resets the diagnostics so each test's list starts empty, and installs the rig's keychain as
    // the application one before any Boot exists.
    BootRig()
    {
        BootDiagnostics::instance().resetForTests();
        Keychain::setApplication(keychain);
    }
    // Undoes both steps so the next test sees no application keychain and an empty diagnostics
    // list.
    ~BootRig()
    {
        Keychain::setApplication(nullptr);
        BootDiagnostics::instance().resetForTests();
    }

    // Every lambda captures this, so the rig must outlive the Boot built from these services and
    // any coroutine Boot leaves running.
    BootServices services()
    {
        BootServices s;
        // Always answers fresh, so the rig never has an earlier installation's keychain to forget.
        s.forgetPreviousInstallKeychain = [this]() -> QCoro::Task<PreviousInstallKeychain> {
            calls << QStringLiteral("forgetPreviousInstallKeychain");
            co_return PreviousInstallKeychain::fresh;
        };
        // A new shared_ptr sharing ownership of the same keychain, so writes by Boot land in the
        // items the tests read.
        s.keychain = [this] { return std::shared_ptr<Keychain>(keychain); };
        s.initFirebase = [this](std::optional<PrivacyChoice>) -> QCoro::Task<AnalyticsPtr> {
            calls << QStringLiteral("initFirebase");
            co_return firstBackend;
        };
        // Models the chained start: the second service receives the first one's backend and either
        // replaces it or passes it through.
        s.initPostHog = [this](std::optional<PrivacyChoice>, AnalyticsPtr started) -> QCoro::Task<AnalyticsPtr> {
            calls << QStringLiteral("initPostHog");
            wrappedFrom = started;
            co_return wrappedBackend ? wrappedBackend : started;
        };
        s.registerPushBackgroundHandler = [this] { calls << QStringLiteral("registerPush"); };
        s.migrateLegacySingleDatabaseIfNeeded = [this](std::shared_ptr<GlobalParamStore>) -> QCoro::Task<void> {
            calls << QStringLiteral("migrateLegacySingleDatabase");
            co_return;
        };
        // Each call opens a new connection to whatever is at databasePath at that moment, so a
        // retry or a start-over reopens the file from disk.
        s.openDatabase = [this](const Course &course) {
            calls << QStringLiteral("openDatabase ") + course.code();
            return std::make_shared<AppDatabase>(DatabaseConnection::openFile(databasePath));
        };
        // The translation language is always "fr" in the rig.
        s.bootTranslationLanguage = [this](const GlobalParamStore &, const QString &) -> QCoro::Task<QString> {
            calls << QStringLiteral("bootTranslationLanguage");
            co_return QStringLiteral("fr");
        };
        // No content is seeded; the only work is the query, which is what makes a directory or a
        // damaged file at databasePath fail the start.
        s.seedShippedContentIfNeeded = [this](AppDatabasePtr db, Course) -> QCoro::Task<void> {
            calls << QStringLiteral("seedShippedContent");
            // The first statement opens the file (and fails for a bad one).
            co_await db->customSelect(QStringLiteral("SELECT COUNT(*) AS n FROM card"));
        };
        s.contentTranslationMismatch = [this](AppDatabasePtr, QString) -> QCoro::Task<bool> {
            calls << QStringLiteral("contentTranslationMismatch");
            co_return mismatch;
        };
        // Records the store base Boot passed in and awaits the replaceable update body, which lets
        // a test keep this step from finishing.
        s.updateContentIfStale = [this](AppDatabasePtr, Course, bool, QString, QString storeBase, qint64) -> QCoro::Task<bool> {
            calls << QStringLiteral("updateContentIfStale");
            updatedFrom = storeBase;
            co_return co_await update();
        };
        s.importLegacyProgressionIfAny = [this](AppDatabasePtr, Course, std::shared_ptr<GlobalParamStore>, QString)
            -> QCoro::Task<LegacyImportAttempt> {
            calls << QStringLiteral("importLegacyProgression");
            co_return attempt;
        };
        s.reflectUserCardsIntoCards = [this](AppDatabasePtr, QString, QString) -> QCoro::Task<void> {
            calls << QStringLiteral("reflectUserCards");
            co_return;
        };
        // Collects the labels that the test of the full run compares against the expected list.
        s.onStep = [this](const QString &step) { steps << step; };
        // Every rig adds the recording sync controller, so tests can count the background sync
        // requests the start makes.
        s.extraOverrides.push_back(test::recordingSyncControllerOverride());
        return s;
    }

    // Drops the leading field of each diagnostics line: section with start 1 returns everything
    // after the first double space, so a line "X  boot: début" becomes "boot: début".
    QStringList diagnostics() const
    {
        QStringList out;
        for (const QString &line : bootDiagnostics())
            out << line.section(QStringLiteral("  "), 1);
        return out;
    }
};

// runMain returning is not the end of the start's work: processing events afterwards lets the jobs
// and writes queued after the mount take their turn.
void runToEnd(Boot &boot)
{
    test::await(boot.runMain());
    test::processEvents();
}

// Sets the flag only once the task finishes; if it throws, co_await rethrows and the flag stays
// false. The pointer must outlive the coroutine.
QCoro::Task<void> markWhenDone(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// An exit held by a write that hangs ends at its two seconds, not before.
void expectTheExitEndsAtItsLimit(Boot &boot, FakeTimers &timers)
{
    // Started detached so the test can advance fake time while the exit is still waiting.
    bool exited = false;
    startDetached(markWhenDone(boot.finishWritesBeforeExit(), &exited));
    test::processEvents();
    // After 1999 ms of fake time the exit must still be waiting; the next millisecond reaches 2000
    // ms.
    timers.advance(1999);
    test::processEvents();
    EXPECT_FALSE(exited);
    timers.advance(1);
    // The end takes several event-loop turns after the timer fires, hence the wait loop rather
    // than a single check.
    ASSERT_TRUE(test::processUntil([&] { return exited; }));
}

// Reads one row of the variable table through the container's database and blocks on it; nullopt
// when no row has that name.
std::optional<QString> variableOf(ProviderContainer &c, const QString &name)
{
    const auto rows = test::await(c.read(appDatabaseProvider)->customSelect(QStringLiteral("SELECT value FROM variable WHERE name = ?"), {name}));
    if (rows.empty())
        return std::nullopt;
    return rows.front().textValue(QStringLiteral("value"));
}

std::optional<double> totalAppTime(ProviderContainer &c)
{
    const auto text = variableOf(c, QStringLiteral("TotalAppTime"));
    return text ? std::optional<double>(text->toDouble()) : std::nullopt;
}

} // namespace

// Only QML's errors become crash reports; its warnings are printed and nothing more.
TEST(Boot, OnlyQmlErrorsAreToolkitErrors)
{
    // The cases pin the rule down: only the "qml" and "js" categories count; a critical message
    // there counts, a warning counts only with a TypeError or ReferenceError, an info never does,
    // and a plain "Error:" text does not.
    const struct {
        QtMsgType type;
        const char *category;
        const char *message;
        bool error;
    } cases[] = {
        {QtWarningMsg, "qml", "qrc:/qt/qml/Tolva/TolvaAsyncView.qml:60: Error: A QmlLoggingCatgory was provided without a valid name", false},
        {QtWarningMsg, "default", "qrc:/A.qml:3:5: QML Item: Binding loop detected for property \"width\"", false},
        {QtInfoMsg, "qml", "qrc:/A.qml:12: shown", false},
        {QtWarningMsg, "js", "qrc:/A.qml:12: TypeError: Cannot read property 'x' of null", true},
        {QtWarningMsg, "qml", "file:///opt/A.qml:7: ReferenceError: model is not defined", true},
        {QtCriticalMsg, "qml", "qrc:/A.qml:1: failed", true},
        {QtCriticalMsg, "qt.network.ssl", "TypeError: not ours", false},
        {QtWarningMsg, "default", "TypeError: printed by C++ code", false},
    };
    // The message is streamed into the failure so the row that broke is named.
    for (const auto &c : cases)
        EXPECT_EQ(isToolkitErrorMessage(c.type, c.category, QString::fromUtf8(c.message)), c.error) << c.message;
}

TEST(Boot, RunsEveryStepInOrderAndOpensTheApplication)
{
    BootRig rig;
    Boot boot(rig.services());
    runToEnd(boot);

    // Asserted, not expected, because the checks below read the container that only the App stage
    // has.
    ASSERT_EQ(boot.stage(), Boot::Stage::App);
    // The exact order matters: analytics start before the database is opened, and the content
    // steps run between seeding and the legacy import.
    EXPECT_EQ(rig.calls, (QStringList{QStringLiteral("forgetPreviousInstallKeychain"), QStringLiteral("initFirebase"),
                                      QStringLiteral("initPostHog"), QStringLiteral("registerPush"),
                                      QStringLiteral("migrateLegacySingleDatabase"), QStringLiteral("openDatabase en"),
                                      QStringLiteral("bootTranslationLanguage"), QStringLiteral("seedShippedContent"),
                                      QStringLiteral("contentTranslationMismatch"), QStringLiteral("updateContentIfStale"),
                                      QStringLiteral("importLegacyProgression"), QStringLiteral("reflectUserCards")}));

    // Forty-four labels: A1 to A10, B1 to B23, then B24.1 to B24.9 logged before B24 itself, and
    // A11 last.
    QStringList expectedSteps;
    for (int i = 1; i <= 10; ++i)
        expectedSteps << QStringLiteral("A%1").arg(i);
    for (int i = 1; i <= 23; ++i)
        expectedSteps << QStringLiteral("B%1").arg(i);
    for (int i = 1; i <= 9; ++i)
        expectedSteps << QStringLiteral("B24.%1").arg(i);
    expectedSteps << QStringLiteral("B24") << QStringLiteral("A11");
    EXPECT_EQ(rig.steps, expectedSteps);

    // Four lines from a run; the second names the learned language read from the global store, en
    // here.
    EXPECT_EQ(rig.diagnostics(), (QStringList{QStringLiteral("boot: début"), QStringLiteral("boot: store global lu (langue apprise = en)"),
                                              QStringLiteral("boot: contenu prêt"), QStringLiteral("boot: container state créé")}));

    // The container holds the opened database and the restored state; the jobs ran.
    auto &c = *boot.container();
    // The container holds the connection that the rig's openDatabase made on its file.
    EXPECT_EQ(c.read(appDatabaseProvider)->connection()->path(), rig.databasePath);
    // The fresh keychain has no onboarding_done item, so onboarding is not done.
    EXPECT_FALSE(c.read(onboardingDoneProvider));
    // On a fresh start the first-session event is armed in the keychain.
    EXPECT_EQ(rig.keychain->items[QStringLiteral("first_session_event")], QStringLiteral("armed"));
    // The notifications job ran its initialisation exactly once.
    EXPECT_EQ(c.readNotifier(notificationsProvider).initCount(), 1);
    // The usage counter is written after the mount, so it is awaited; it is stored as the text
    // "1".
    EXPECT_TRUE(test::processUntil([&] { return variableOf(c, QStringLiteral("TotalAppUsages")) == QStringLiteral("1"); }))
        << "the start counts one usage";

    // An error shown to the learner is marked for the review prompt in the device settings.
    test::await(markErrorShown(&c));
    // markErrorShown writes its mark into the keychain, where the review prompt looks for it.
    EXPECT_TRUE(rig.keychain->items.count(QStringLiteral("review_signal_error_at")));
    // The start asked the sync controller for exactly one background sync.
    EXPECT_EQ(test::recordingSyncController(c).backgroundRequests, 1);
}

// The lower layers' interfaces do nothing by themselves: the container that the start-up makes
// carries the shell's implementations.
TEST(Boot, TheContainerHasTheShellsImplementationsOfTheLowerLayersInterfaces)
{
    BootRig rig;
    auto attribution = std::make_shared<LocalAttributionClient>();
    BootServices services = rig.services();
    // Pushed after the rig's own override, replacing the attribution client with a local one whose
    // started flag the test reads.
    services.extraOverrides.push_back(attributionClientProvider.overrideWithValue(std::shared_ptr<AttributionClient>(attribution)));
    Boot boot(std::move(services));
    runToEnd(boot);
    ASSERT_EQ(boot.stage(), Boot::Stage::App);
    auto &c = *boot.container();

    // Kept so the object can be compared after the course switch.
    const LearningRepositoryPtr before = c.read(learningRepositoryProvider);
    // After dropping the course content, the next read of the repository builds a new object.
    c.read(courseSwitchHooksProvider).dropCourseContent(c);
    EXPECT_NE(c.read(learningRepositoryProvider).get(), before.get()) << "a course switch drops what was read of the course";

    // The check below shows this choice is enough for the attribution switch to start the client.
    c.readNotifier(privacyProvider).set(PrivacyChoice{true, true, false, QDateTime::currentDateTime()});
    test::await(c.read(attributionSwitchProvider).start());
    EXPECT_TRUE(attribution->started) << "the consent's switch drives the attribution service";
}

// The content store given to the start-up serves its content update and the container's readers.
TEST(Boot, TheContentStoreGivenToTheStartServesItsUpdateAndTheContainer)
{
    BootRig rig;
    BootServices services = rig.services();
    // The rig's update never fetches anything, so this address is only compared, in the update
    // call and in the container.
    services.contentStoreBase = QStringLiteral("http://127.0.0.1:9/ios");
    Boot boot(std::move(services));
    runToEnd(boot);
    ASSERT_EQ(boot.stage(), Boot::Stage::App);
    EXPECT_EQ(rig.updatedFrom, QStringLiteral("http://127.0.0.1:9/ios"));
    EXPECT_EQ(boot.container()->read(contentStoreBaseProvider), QStringLiteral("http://127.0.0.1:9/ios"));
}

namespace {
// Records identity calls, reported target languages and migration reports, standing in for a real
// analytics backend.
class IdentityRecorder final : public Analytics {
public:
    void identifyUser(const QString &userId) override { identified << userId; }
    QCoro::Task<void> setUserProperties(AnalyticsUserProperties properties) override
    {
        targets << properties.targetLanguage;
        co_return;
    }
    void logLegacyMigration(const LegacyMigrationReport &report) override { migrations.push_back(report); }
    QStringList identified;
    QStringList targets;
    std::vector<LegacyMigrationReport> migrations;
};
} // namespace

// The back-end that the start of the analytics services gives is the one the application's
// events reach, through the container and for code that holds none.
TEST(Boot, TheAnalyticsBackEndStartedAtLaunchIsWhereEventsGo)
{
    // Shared by all cases: identified is cleared at the top of each case and targets at the end of
    // the case that filled it.
    const auto first = std::make_shared<IdentityRecorder>();
    const auto wrapped = std::make_shared<IdentityRecorder>();
    // Three outcomes: both services give the second backend; a failed second service gives the
    // first; neither gives a no-op backend.
    const struct {
        const char *name;
        AnalyticsPtr first;
        AnalyticsPtr wrapped;
        std::shared_ptr<IdentityRecorder> reached;
    } cases[] = {
        {"both services started", first, wrapped, wrapped},
        {"product analytics failed", first, nullptr, first},
        {"neither started", nullptr, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        first->identified.clear();
        wrapped->identified.clear();
        BootRig rig;
        rig.firstBackend = c.first;
        rig.wrappedBackend = c.wrapped;
        Boot boot(rig.services());
        runToEnd(boot);
        ASSERT_EQ(boot.stage(), Boot::Stage::App);
        // Holds even when nothing started: the second start then receives null.
        EXPECT_EQ(rig.wrappedFrom, c.first) << "product analytics wraps the back-end started first";

        const AnalyticsPtr read = boot.container()->read(analyticsProvider);
        ASSERT_NE(read, nullptr);
        // Code that holds no container reaches the same backend through the global instance.
        EXPECT_EQ(&Analytics::instance(), read.get());
        // With no backend started, the container falls back to a no-op analytics object rather
        // than null.
        if (!c.reached) {
            EXPECT_NE(dynamic_cast<NoopAnalytics *>(read.get()), nullptr);
            continue;
        }
        EXPECT_EQ(read, c.reached);
        // The base properties that the start reports after the mount.
        ASSERT_TRUE(test::processUntil([&] { return !c.reached->targets.isEmpty(); }));
        // One identify call with an empty id, since the fresh keychain holds no account.
        EXPECT_EQ(c.reached->identified, QStringList{QString()});
        EXPECT_EQ(c.reached->targets, QStringList{QStringLiteral("en")});
        // Needed because the recorders are shared, so the next case starts with an empty list.
        c.reached->targets.clear();
    }
}

// The previous application's report is settled before the container exists: with statistics
// allowed it still reaches the back-end that the start gave.
TEST(Boot, ThePreviousApplicationsReportReachesTheBackEndStartedAtLaunch)
{
    BootRig rig;
    const auto started = std::make_shared<IdentityRecorder>();
    rig.firstBackend = started;
    // The privacy choice is stored as JSON in the keychain before the start, so it is known before
    // the container exists.
    rig.keychain->items[QStringLiteral("privacy_choice")] =
        QString::fromStdString(PrivacyChoice{true, false, false, QDateTime::currentDateTime()}.toJson().dump());
    Boot boot(rig.services());
    runToEnd(boot);
    ASSERT_EQ(boot.stage(), Boot::Stage::App);
    // Exactly one report reached the backend that the first analytics start gave.
    ASSERT_EQ(started->migrations.size(), 1u);
    EXPECT_EQ(started->migrations[0].tolvaDbLanguage, QStringLiteral("en"));
    // operator[] yields an empty string whether the key was removed or cleared, so either counts
    // as settled.
    EXPECT_TRUE(rig.keychain->items[QStringLiteral("legacy_migration_report")].isEmpty()) << "settled once";
}

TEST(Boot, JobsAreStartedWithoutWaitingForThem)
{
    // A notifications job whose initialisation starts and then waits an hour of time, so it never
    // finishes here.
    struct StuckNotifications : Notifications {
        bool started = false;
        QCoro::Task<void> initAndRefresh() override
        {
            started = true;
            co_await delay(3600 * 1000); // never ends during the test
        }
    };
    BootRig rig;
    auto services = rig.services();
    // Set when the container builds the provider; the container owns the object through the
    // returned unique_ptr.
    StuckNotifications *stuck = nullptr;
    services.extraOverrides.push_back(notificationsProvider.overrideWith([&stuck] {
        auto n = std::make_unique<StuckNotifications>();
        stuck = n.get();
        return n;
    }));
    Boot boot(std::move(services));
    runToEnd(boot);
    // The job was launched, yet runToEnd returned while it still hangs, so the start did not await
    // it.
    ASSERT_TRUE(stuck && stuck->started);
    // B24.9 is the last sub-step, so the start went all the way past launching the jobs.
    EXPECT_TRUE(rig.steps.contains(QStringLiteral("B24.9")));
    EXPECT_EQ(boot.stage(), Boot::Stage::App);
}

// Building the screens holds the window's thread: a returning learner's home reads go to the
// database before it, and the event loop turns once so that they reach it; a learner still in
// onboarding, who sees no home, sends none.
TEST(Boot, TheHomesReadsAreSentBeforeTheScreensAreBuilt)
{
    // Run for a learner who finished onboarding and one who did not.
    for (const bool done : {true, false}) {
        SCOPED_TRACE(done ? "onboarding done" : "in onboarding");
        BootRig rig;
        if (done)
            rig.keychain->items[QStringLiteral("onboarding_done")] = QStringLiteral("true");
        auto services = rig.services();
        // Stage at the moment the home read runs; stays nullopt if the home is never read.
        std::optional<Boot::Stage> stageAtRead;
        // Assigned after construction because the override only runs later, during the start.
        Boot *started = nullptr;
        services.extraOverrides.push_back(homeStateProvider.overrideWith([&](Ref) -> QCoro::Task<HomeState> {
            stageAtRead = started->stage();
            co_return HomeState();
        }));
        Boot boot(std::move(services));
        started = &boot;
        bool turnedBeforeMount = false;
        // When the stage turns to App, records whether the home read had already run, that is,
        // before the screens were built.
        QObject::connect(&boot, &Boot::stageChanged, [&] {
            if (boot.stage() == Boot::Stage::App)
                turnedBeforeMount = stageAtRead.has_value();
        });
        runToEnd(boot);
        ASSERT_EQ(boot.stage(), Boot::Stage::App);
        if (done) {
            // The read ran while the splash was still up.
            EXPECT_EQ(stageAtRead, Boot::Stage::Splash);
            EXPECT_TRUE(turnedBeforeMount) << "the read had started running before the screens were built";
        } else {
            EXPECT_EQ(stageAtRead, std::nullopt);
        }
    }
}

TEST(Boot, TheContentUpdateIsWaitedForFifteenOrFortyFiveSeconds)
{
    for (const bool mismatch : {false, true}) {
        SCOPED_TRACE(mismatch ? "content in another translation" : "content in the wanted translation");
        // Installed before the rig and Boot so the update's delay and the start's limit both run
        // on fake time.
        auto timers = std::make_shared<FakeTimers>();
        Timers::setInstance(timers);
        BootRig rig;
        rig.mismatch = mismatch;
        // The update takes 60 s, longer than either limit, so the start always gives up on it.
        rig.update = []() -> QCoro::Task<bool> {
            co_await delay(60000);
            co_return true;
        };
        Boot boot(rig.services());
        startDetached(boot.runMain());
        // B13 is the last label before the wait on the update; B14 only appears once the start
        // goes on.
        ASSERT_TRUE(test::processUntil([&] { return rig.steps.contains(QStringLiteral("B13")); }));
        // 14999 ms: still waiting in both cases; one more ms makes 15000, which ends the wait only
        // when the content is in the wanted translation.
        timers->advance(14999);
        test::processEvents();
        EXPECT_FALSE(rig.steps.contains(QStringLiteral("B14")));
        timers->advance(1);
        test::processEvents();
        EXPECT_EQ(rig.steps.contains(QStringLiteral("B14")), !mismatch);
        if (mismatch) {
            // With a mismatch the wait runs 29999 ms more, then 1 ms more, reaching 45000 ms in
            // all.
            timers->advance(29999);
            test::processEvents();
            EXPECT_FALSE(rig.steps.contains(QStringLiteral("B14")));
            timers->advance(1);
        }
        ASSERT_TRUE(test::processUntil([&] { return boot.stage() == Boot::Stage::App; }));
        bool warned = false;
        // The abandoned update is reported under the content tag with this message prefix.
        for (const auto &r : rig.log.withTag(QStringLiteral("content")))
            warned = warned || r.message.startsWith(QStringLiteral("MAJ contenu ignorée: "));
        EXPECT_TRUE(warned);
        // Lets the 60 s delay finish so the abandoned coroutine ends before the fake timers are
        // removed.
        timers->advance(60000); // let the abandoned update end
        test::processEvents();
        Timers::setInstance(nullptr);
    }
}

// A content store that drips its timestamp file keeps the start no longer than the update's
// limit, and the download ends with that limit: nothing runs on behind the steps that follow
// (it went on for minutes, and could have installed content under them).
TEST(Boot, ADrippingContentUpdateEndsAtTheStartsLimit)
{
    auto clock = std::make_shared<FakeClock>(1765700000000);
    // Timers driven by the fake clock, so advancing them also moves the clock the update reads.
    auto timers = std::make_shared<FakeTimers>(clock);
    Clock::setInstance(clock);
    Timers::setInstance(timers);
    QTemporaryDir storeDir;
    test::LocalContentStore store(storeDir.path());
    ASSERT_TRUE(store.listen());
    // The timestamp file is padded with 4096 spaces so it is long enough for the store to send it
    // in pieces and stall after the first, leaving the download open.
    store.writeFile(QStringLiteral("ios/en/sw/timestamp.txt"), "1765600000000;" + QByteArray(4096, ' '));
    store.writeFile(QStringLiteral("ios/en/sw/tolva_content_fr_en.json"), R"({"cards": [{"id": 1, "en": "new"}]})");
    store.setChunks(16, 0);
    store.setStallAfterChunks(1);
    {
        BootRig rig;
        BootServices services = rig.services();
        // Uses the real update against the local store, ignoring the base Boot passes, but with
        // Boot's own time limit.
        services.updateContentIfStale = [base = store.url(QStringLiteral("/ios"))](AppDatabasePtr db, Course course, bool force,
                                                                                   QString translation, QString, qint64 limitMs) {
            return updateContentIfStale(db, course, force, translation, base, {}, limitMs);
        };
        Boot boot(std::move(services));
        startDetached(boot.runMain());
        // Waits until the start is waiting on the update and the store has seen its single
        // request.
        ASSERT_TRUE(test::processUntil([&] { return rig.steps.contains(QStringLiteral("B13")) && store.requests().size() == 1; }));
        // One ms before the limit the start has not gone on; the next ms reaches the limit.
        timers->advance(Boot::kContentUpdateLimitMs - 1);
        test::processEvents();
        EXPECT_FALSE(rig.steps.contains(QStringLiteral("B14")));
        timers->advance(1);
        ASSERT_TRUE(test::processUntil([&] { return rig.steps.contains(QStringLiteral("B14")); }));
        // The open connection to the store must close once the limit passes, showing the download
        // itself was ended.
        EXPECT_TRUE(test::processUntil([&] { return store.openConnections() == 0; })) << "the download ended at the limit";
        ASSERT_TRUE(test::processUntil([&] { return boot.stage() == Boot::Stage::App; }));
        // Ten minutes later the store still counts one request: nothing kept downloading behind
        // the start.
        timers->advance(10 * 60000);
        test::processEvents();
        EXPECT_EQ(store.requests().size(), 1u) << "no content file was asked for after the start went on";
    }
    // Reset after the inner scope so the rig and Boot are destroyed while the fakes are still
    // installed.
    Clock::setInstance(nullptr);
    Timers::setInstance(nullptr);
}

TEST(Boot, LostCredentialsAreReportedOnlyWhenNothingExplainsThem)
{
    struct Case {
        const char *name;
        bool imported;
        bool passwordStored;
        bool reported;
    };
    // Only the first case expects a report: an account with no password and no import to explain
    // it.
    for (const auto &k : std::vector<Case>{{"adopted account, no password", false, false, true},
                                           {"previous database imported", true, false, false},
                                           {"password stored", false, true, false}}) {
        SCOPED_TRACE(k.name);
        BootRig rig;
        {
            // A database that belongs to an account the device does not know yet.
            AppDatabase db(DatabaseConnection::openFile(rig.databasePath));
            // An email in the variable table makes the database belong to an account; the
            // connection is closed before the start opens the file itself.
            auto insert = db.customStatement(QStringLiteral("INSERT INTO variable (name, value) VALUES ('userEmail', 'a@b.c')"));
            test::await(std::move(insert));
            test::await(db.close());
        }
        if (k.passwordStored)
            rig.keychain->items[QStringLiteral("userPassword")] = QStringLiteral("pw");
        // An imported outcome with no rows skipped.
        if (k.imported)
            rig.attempt = LegacyImportAttempt{LegacyImportOutcome::imported, 0};
        Boot boot(rig.services());
        runToEnd(boot);
        ASSERT_EQ(boot.stage(), Boot::Stage::App);
        // In every case the account's email is copied from the database into the keychain.
        EXPECT_EQ(rig.keychain->items[QStringLiteral("account_email")], QStringLiteral("a@b.c")) << "adopted";
        // The saved password is looked for once the application is up, in the keychain and then
        // in the course: a statement sent afterwards is answered after that read.
        if (k.reported)
            EXPECT_TRUE(test::processUntil([&] { return !rig.log.withTag(QStringLiteral("secure-storage")).empty(); }));
        test::await(boot.container()->read(appDatabaseProvider)->customSelect(QStringLiteral("SELECT 1")));
        test::processEvents();
        // Exactly one secure-storage record when reported, none otherwise; the statement awaited
        // above guarantees the lookup has finished.
        EXPECT_EQ(rig.log.withTag(QStringLiteral("secure-storage")).size(), k.reported ? 1u : 0u);
        // The adopted account alone marks onboarding done.
        EXPECT_TRUE(boot.container()->read(onboardingDoneProvider)) << "an account means onboarding is done";
    }
}

TEST(Boot, ABadDatabaseShowsTheErrorScreenAndRetryRunsTheBootAgain)
{
    for (const bool directory : {true, false}) {
        SCOPED_TRACE(directory ? "a directory in place of the file" : "a damaged file");
        BootRig rig;
        // 4096 bytes of the same letter, which is not a valid database file.
        QByteArray garbage(4096, 'x');
        if (directory) {
            // A directory at the file's path makes opening fail without any damaged file to set
            // aside.
            QDir().mkpath(rig.databasePath);
        } else {
            QFile f(rig.databasePath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        Boot boot(rig.services());
        // With a French device language the error screen's texts are in French.
        boot.setDeviceLanguage(QStringLiteral("fr"));
        runToEnd(boot);
        ASSERT_EQ(boot.stage(), Boot::Stage::Error);
        EXPECT_FALSE(boot.errorText().isEmpty());
        EXPECT_EQ(boot.errorTitle(), QStringLiteral("L'application n'a pas pu démarrer."));
        EXPECT_EQ(boot.retryLabel(), QStringLiteral("Réessayer"));
        EXPECT_TRUE(rig.log.contains(QStringLiteral("boot"), QStringLiteral("Échec de l'initialisation")));
        // Starting over is offered only when there is a damaged file to set aside, not for a
        // directory.
        EXPECT_EQ(boot.canStartOver(), !directory) << "start again only for a damaged file";

        // Retry goes back to the splash at once, then runs the whole start again, which fails the
        // same way.
        boot.retry();
        EXPECT_EQ(boot.stage(), Boot::Stage::Splash);
        ASSERT_TRUE(test::processUntil([&] { return boot.stage() == Boot::Stage::Error; }));
        // The diagnostics list is not reset between runs, so it holds two starts.
        EXPECT_EQ(rig.diagnostics().count(QStringLiteral("boot: début")), 2) << "a retry appends to the same list";
        if (!directory) {
            QFile f(rig.databasePath);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), garbage) << "the damaged file is left untouched";
        }
    }
    // Built with empty services and never run, only to read its texts; for a German device
    // language the title and retry label come out in English.
    Boot english(BootServices{});
    english.setDeviceLanguage(QStringLiteral("de"));
    EXPECT_EQ(english.errorTitle(), QStringLiteral("The app could not start."));
    EXPECT_EQ(english.retryLabel(), QStringLiteral("Retry"));
}

TEST(Boot, ADamagedCourseFileCanBeSetAsideToStartAgainWithAnEmptyCourse)
{
    BootRig rig;
    // The name carries the local time.
    auto clock = std::make_shared<FakeClock>(QDateTime(QDate(2024, 1, 31), QTime(15, 45, 2)).toMSecsSinceEpoch());
    Clock::setInstance(clock);
    const QByteArray garbage(4096, 'x');
    // The main file is damaged, and its write-ahead log and shared-memory companions exist too, so
    // all three must be moved together.
    const std::pair<const char *, QByteArray> files[] = {{"", garbage}, {"-wal", "wal bytes"}, {"-shm", "shm bytes"}};
    for (const auto &[suffix, bytes] : files) {
        QFile f(rig.databasePath + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Boot boot(rig.services());
    boot.setDeviceLanguage(QStringLiteral("fr"));
    runToEnd(boot);
    ASSERT_EQ(boot.stage(), Boot::Stage::Error);
    EXPECT_TRUE(boot.canStartOver());
    EXPECT_EQ(boot.startOverLabel(), QStringLiteral("Recommencer avec un cours vide"));
    EXPECT_FALSE(boot.startOverNote().isEmpty());

    // Retrying alone changes nothing: the offer is still there.
    boot.retry();
    ASSERT_TRUE(test::processUntil([&] { return boot.stage() == Boot::Stage::Error; }));
    EXPECT_TRUE(boot.canStartOver());

    // Starting over sets the damaged files aside and runs the start again, which then reaches App.
    boot.startOver();
    EXPECT_EQ(boot.stage(), Boot::Stage::Splash);
    ASSERT_TRUE(test::processUntil([&] { return boot.stage() != Boot::Stage::Splash; }));
    EXPECT_EQ(boot.stage(), Boot::Stage::App) << boot.errorText().toStdString();
    // The new course file is sound, so nothing is offered any more.
    EXPECT_FALSE(boot.canStartOver());
    // The set-aside files stay in the same directory as the course file.
    const QString aside = QFileInfo(rig.databasePath).dir().filePath(QStringLiteral("quendrel_en.damaged-20240131-154502.db"));
    for (const auto &[suffix, bytes] : files) {
        QFile f(aside + suffix);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "kept aside: " << (aside + suffix).toStdString();
        // The shared-memory index is SQLite's own scratch file, rewritten by any reader.
        if (QByteArray(suffix) != "-shm")
            EXPECT_EQ(f.readAll(), bytes) << suffix;
    }
    // The log line carries the full set-aside path.
    EXPECT_TRUE(rig.log.contains(QStringLiteral("db"), QStringLiteral("Base de données endommagée mise de côté : ") + aside));
    // The course starts again in a new, sound file.
    auto db = boot.container()->read(appDatabaseProvider);
    // The new course holds exactly one user_card row.
    EXPECT_EQ(test::await(db->customSelect(QStringLiteral("SELECT count(*) AS n FROM user_card"))).at(0).intValue(QStringLiteral("n")), 1);
    Clock::setInstance(nullptr);

    // A name taken (twice in one second) gets a number; the English texts.
    QTemporaryDir dir;
    // Both the file and its first set-aside name exist, so the call must pick another name.
    for (const char *name : {"c.db", "c.damaged-20240131-154502.db"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The clash adds "-2" before the extension; the function returns the path it used.
    EXPECT_EQ(setAsideDamagedDatabase(dir.filePath("c.db"), clock->now()), dir.filePath("c.damaged-20240131-154502-2.db"));
    // The original file is moved, not copied.
    EXPECT_FALSE(QFile::exists(dir.filePath("c.db")));
    Boot english(BootServices{});
    english.setDeviceLanguage(QStringLiteral("de"));
    // Unlike the title and retry label above, the start-over label exists in German.
    EXPECT_EQ(english.startOverLabel(), QStringLiteral("Mit einem leeren Kurs neu beginnen"));
}

// A keyring that waits for the learner to choose a password (or hangs) answers nothing: the
// splash and the application come up without it, and the saved password counts when it comes.
TEST(Boot, TheApplicationComesUpWhileTheSecretServiceDoesNotAnswer)
{
    for (const bool newInstallation : {true, false}) {
        SCOPED_TRACE(newInstallation ? "a new installation over an earlier one's keyring" : "a device that finished onboarding");
        BootRig rig;
        // The device settings file that the device keychain uses besides the keyring.
        const QString fallback = rig.dir.filePath(QStringLiteral("device/device_settings.json"));
        const FileInstallMarker marker(rig.dir.filePath(QStringLiteral("support")), rig.dir.filePath(QStringLiteral("documents")),
                                       QStringLiteral("1.0"), 1);
        // Builds a device keychain over a given keyring service with the fallback file; its first
        // source always answers true.
        const auto deviceOver = [&fallback](std::shared_ptr<Keychain> service) {
            return std::make_shared<DeviceKeychain>(DeviceKeychain::Sources{[] { return true; }, [service] { return service; }, fallback});
        };
        // A keyring that holds back its answers until released, recording how often it is called.
        auto held = std::make_shared<test::HeldKeychain>();
        if (newInstallation) {
            // An earlier installation's keyring with onboarding done and a password, and no
            // install marker on disk, so this start is a new installation.
            held->inner.items = {{QStringLiteral("onboarding_done"), QStringLiteral("true")},
                                 {QStringLiteral("userPassword"), QStringLiteral("old")}};
        } else {
            // Earlier starts, with a keyring that answered, finished onboarding.
            auto answering = std::make_shared<MemoryKeychain>();
            // Earlier starts marked onboarding done through a keyring that answered, waited for
            // the writes to settle and wrote the install marker; the held keyring then starts from
            // those items.
            auto earlier = deviceOver(answering);
            test::await(OnboardingKeys(GlobalParamStore(earlier)).markOnboardingDone());
            test::await(earlier->settled());
            marker.write();
            held->inner.items = answering->items;
        }
        auto device = deviceOver(held);
        Keychain::setApplication(device);
        auto services = rig.services();
        services.keychain = [device] { return device; };
        // The real check against the marker, so a new installation asks the keyring to forget its
        // items.
        services.forgetPreviousInstallKeychain = [&marker, device] { return forgetPreviousInstallKeychain(marker, *device); };
        Boot boot(std::move(services));
        // The keyring answers only once the start has ended.
        test::await(boot.runMain());
        ASSERT_EQ(boot.stage(), Boot::Stage::App);
        // A new installation reads nothing of the earlier keyring, so onboarding is not done; the
        // finished device keeps its state.
        EXPECT_EQ(boot.container()->read(onboardingDoneProvider), !newInstallation)
            << "nothing of an earlier installation is read";
        if (newInstallation)
            EXPECT_GT(held->calls, 0) << "the keyring was asked to forget";

        // Releasing lets the queued keyring work finish; settled then waits for the device
        // keychain's pending writes.
        held->release();
        test::await(device->settled());
        test::processEvents();
        if (newInstallation) {
            EXPECT_FALSE(held->inner.items.count(QStringLiteral("userPassword"))) << "the earlier installation's items are deleted";
            EXPECT_EQ(test::await(device->read(QStringLiteral("onboarding_done"))), std::nullopt);
        }
        // The first-session event is armed only on a new installation, and it is written to the
        // device's file, never to the keyring.
        EXPECT_EQ(test::await(device->read(QStringLiteral("first_session_event"))),
                  newInstallation ? std::optional<QString>(QStringLiteral("armed")) : std::nullopt);
        EXPECT_FALSE(held->inner.items.count(QStringLiteral("first_session_event"))) << "settings stay in the device's file";
        // Restores the rig's keychain as the application one for the rig's own teardown.
        Keychain::setApplication(rig.keychain);
    }
}

TEST(Boot, ASavedPasswordThatComesLateStillEndsOnboarding)
{
    BootRig rig;
    auto held = std::make_shared<test::HeldKeychain>();
    held->inner.items = {{QStringLiteral("userPassword"), QStringLiteral("pw")}};
    // The password sits in the held application keychain, while Boot's services keychain is the
    // rig's memory keychain, where onboarding_done ends up.
    Keychain::setApplication(held);
    auto services = rig.services();
    services.keychain = [&rig] { return std::shared_ptr<Keychain>(rig.keychain); };
    Boot boot(std::move(services));
    test::await(boot.runMain());
    ASSERT_EQ(boot.stage(), Boot::Stage::App);
    // The held keychain has not answered yet, so the start finished without the password.
    EXPECT_FALSE(boot.container()->read(onboardingDoneProvider));
    held->release();
    // Once the password comes, onboarding turns done and is written to the services keychain.
    EXPECT_TRUE(test::processUntil([&] { return boot.container()->read(onboardingDoneProvider); }));
    EXPECT_EQ(rig.keychain->items[QStringLiteral("onboarding_done")], QStringLiteral("true"));
    Keychain::setApplication(rig.keychain);
}

TEST(Boot, AStepOfMainThatFailsDoesNotStopTheStart)
{
    BootRig rig;
    auto services = rig.services();
    services.forgetPreviousInstallKeychain = []() -> QCoro::Task<PreviousInstallKeychain> {
        // The throw only surfaces when the start awaits this step; the co_return after it makes
        // the lambda a coroutine.
        throw std::runtime_error("disk full");
        co_return PreviousInstallKeychain::owned;
    };
    Boot boot(std::move(services));
    runToEnd(boot);
    EXPECT_EQ(boot.stage(), Boot::Stage::App);
    // The failure is logged under the keychain tag and the start still reaches App.
    EXPECT_TRUE(rig.log.contains(QStringLiteral("keychain"), QStringLiteral("Previous install check failed at this launch")));
}

TEST(Boot, EscapingErrorsAndQmlWarningsReachTheHooks)
{
    BootRig rig;
    Boot boot(rig.services());
    runToEnd(boot);

    // A detached task whose error nobody awaits; the global handler logs it under the global tag.
    auto failing = []() -> QCoro::Task<void> {
        throw std::runtime_error("lost");
        co_return;
    };
    startDetached(failing());
    test::processEvents();
    EXPECT_TRUE(rig.log.contains(QStringLiteral("global"), QStringLiteral("Erreur asynchrone non rattrapée")));

    // A recording crash reporter is installed only around the one message below.
    auto recorder = std::make_shared<LocalCrashRecorder>(QString());
    CrashReporter::setInstance(recorder);
    // A qml-category warning with a TypeError, which the cases above count as a toolkit error, so
    // it becomes one report of kind Toolkit.
    QMessageLogger("qrc:/Tolva/Main.qml", 12, nullptr, "qml").warning("qrc:/Tolva/Main.qml:12: TypeError: x is undefined");
    CrashReporter::setInstance(nullptr);
    ASSERT_EQ(recorder->reports().size(), 1u);
    EXPECT_EQ(recorder->reports()[0].kind, CrashReport::Kind::Toolkit);
}

TEST(Boot, AFailureAfterTheMountKeepsTheApplicationAndItsContainer)
{
    BootRig rig;
    auto services = rig.services();
    // The first background job cannot even start.
    services.extraOverrides.push_back(notificationsProvider.overrideWith([]() -> std::unique_ptr<Notifications> {
        throw std::runtime_error("notifications down");
    }));
    Boot boot(std::move(services));
    // Counts mount signals to show the screens were not mounted twice.
    int mounts = 0;
    QObject::connect(&boot, &Boot::mounted, [&mounts] { ++mounts; });
    runToEnd(boot);

    ASSERT_EQ(boot.stage(), Boot::Stage::App) << "the screens stay";
    ASSERT_NE(boot.container(), nullptr);
    // The container stays the current scope, so the mounted screens keep reading from it.
    EXPECT_EQ(ProviderScope::current(), boot.container()) << "and so does the container they read";
    EXPECT_EQ(mounts, 1);
    // Logged as a failure after the mount, never as a failure of the start itself.
    EXPECT_TRUE(rig.log.contains(QStringLiteral("boot"), QStringLiteral("Échec après le montage de l'application")));
    EXPECT_FALSE(rig.log.contains(QStringLiteral("boot"), QStringLiteral("Échec de l'initialisation")));

    // Retry belongs to the error screen: with the application mounted it changes nothing.
    ProviderContainer *container = boot.container();
    // In App, retry keeps the same container and does not start again, so there is still one
    // "boot: début" line.
    boot.retry();
    test::processEvents();
    EXPECT_EQ(boot.stage(), Boot::Stage::App);
    EXPECT_EQ(boot.container(), container);
    EXPECT_EQ(rig.diagnostics().count(QStringLiteral("boot: début")), 1);
}

TEST(Boot, TheExitRecordsTheForegroundTimeWaitingAtMostTwoSeconds)
{
    auto clock = std::make_shared<FakeClock>(1'700'000'000'000);
    Clock::setInstance(clock);
    // Installed only after the start reached App, so the start itself runs with the timers in
    // place before.
    auto timers = std::make_shared<FakeTimers>();
    {
        BootRig rig;
        auto services = rig.services();
        // Turns foreground counting on for this test.
        services.extraOverrides.push_back(foregroundCountingProvider.overrideWithValue(true));
        Boot boot(std::move(services));
        // Before the mount there is no container, and the exit returns without throwing.
        EXPECT_NO_THROW(test::await(boot.finishWritesBeforeExit())) << "nothing to record before the mount";
        runToEnd(boot);
        ASSERT_EQ(boot.stage(), Boot::Stage::App);
        Timers::setInstance(timers);
        auto &c = *boot.container();
        auto &foreground = c.readNotifier(appForegroundSinceProvider);

        // A 90,000 ms foreground span is recorded as 90.0 seconds of total application time.
        foreground.start(clock->now());
        clock->advance(90'000);
        foreground.touch(clock->now());
        test::await(boot.finishWritesBeforeExit());
        EXPECT_EQ(totalAppTime(c), 90.0);
        // The exit closes the span, so a later exit would not count it again.
        EXPECT_FALSE(c.read(appForegroundSinceProvider).has_value()) << "the span is closed";

        // A write that hangs (the database busy) holds the exit up two seconds, no more.
        foreground.start(clock->now());
        clock->advance(30'000);
        foreground.touch(clock->now());
        auto db = c.read(appDatabaseProvider);
        // Shared so the flag stays valid for as long as the detached transaction's body runs.
        auto holding = std::make_shared<bool>(false);
        // The body lives in the transaction's frame, so its capture does too.
        startDetached(db->transaction([holding](Transaction &) -> QCoro::Task<void> {
            *holding = true;
            co_await delay(3'600'000);
        }));
        // Waits until the body runs, so the database is held when the exit begins.
        ASSERT_TRUE(test::processUntil([&] { return *holding; }));
        expectTheExitEndsAtItsLimit(boot, *timers);
        bool warned = false;
        for (const auto &r : rig.log.withTag(QStringLiteral("stats")))
            warned = warned || r.message.startsWith(QStringLiteral("Temps au premier plan non enregistré avant la fermeture : "));
        EXPECT_TRUE(warned);
        // Advancing an hour ends the transaction; the write the exit gave up on then lands and
        // brings the total to 120.
        timers->advance(3'600'000); // the transaction ends, the late write lands
        ASSERT_TRUE(test::processUntil([&] { return totalAppTime(c) == 120.0; }));
    }
    // Reset after the inner scope so the rig and Boot are destroyed with the fake timers still
    // installed.
    Timers::setInstance(nullptr);
    Clock::setInstance(nullptr);
}

// An answer or a session's end being saved when the learner quits: the exit waits for it, and
// for one begun meanwhile, but not past its two seconds.
TEST(Boot, TheExitWaitsForTheWritesInFlightWithinItsLimit)
{
    auto timers = std::make_shared<FakeTimers>();
    {
        BootRig rig;
        Boot boot(rig.services());
        runToEnd(boot);
        ASSERT_EQ(boot.stage(), Boot::Stage::App);
        Timers::setInstance(timers);
        // The container's counter of writes in progress; each token counts as one write until it
        // is destroyed.
        const auto writes = boot.container()->read(writesInFlightProvider);
        const auto warned = [&] {
            for (const auto &r : rig.log.withTag(QStringLiteral("boot")))
                if (r.message.startsWith(QStringLiteral("Écritures en cours non terminées avant la fermeture : ")))
                    return true;
            return false;
        };

        // One write in progress when the exit starts; a second begins while the exit waits.
        std::optional<WritesInFlight::Token> first = writes->begin();
        bool exited = false;
        startDetached(markWhenDone(boot.finishWritesBeforeExit(), &exited));
        test::processEvents();
        std::optional<WritesInFlight::Token> second = writes->begin();
        // Releasing the first write is not enough: the exit also waits for the second.
        first.reset();
        test::processEvents();
        EXPECT_FALSE(exited) << "a write begun while the exit waits is waited for too";
        second.reset();
        ASSERT_TRUE(test::processUntil([&] { return exited; }));
        // Both writes ended within the limit, so nothing is logged.
        EXPECT_FALSE(warned());

        // Never released inside this scope, so the exit must end at its 2000 ms limit and log the
        // warning.
        const WritesInFlight::Token hanging = writes->begin();
        expectTheExitEndsAtItsLimit(boot, *timers);
        EXPECT_TRUE(warned());
    }
    Timers::setInstance(nullptr);
}

TEST(Boot, ThePreviousWebStorageIsCarriedOverAroundTheDatabaseOpening)
{
    BootRig rig;
    // An imported outcome with two rows skipped, which the report must carry.
    rig.attempt = LegacyImportAttempt{LegacyImportOutcome::imported, 2};
    const QString library = rig.dir.filePath(QStringLiteral("Library"));
    // The previous application's web storage file, placed under the Library directory used for the
    // test.
    const QString file = library + QStringLiteral("/WebKit/WebsiteData/LocalStorage/file__0.localstorage");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    sqlite3 *old = nullptr;
    // Builds the old store with the SQLite C API: one ItemTable with the account, its password, a
    // language code and a playback rate.
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &old), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(old,
                           "CREATE TABLE ItemTable (key TEXT, value BLOB); INSERT INTO ItemTable VALUES ('userEmail', 'ana@example.org'), "
                           "('userPassword', 'secret'), ('TOLVA.LNG.LANGUAGE_CURRENT_ORIGINAL', 'en-lite'), ('playbackRate', '0.5')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(old);
    // Points the library directory at the temporary one for the run only, then clears it.
    dirs::setLibraryForTests(library);
    Boot boot(rig.services());
    runToEnd(boot);
    dirs::setLibraryForTests({});

    ASSERT_EQ(boot.stage(), Boot::Stage::App);
    // The password moves into the keychain and the email into account_email, which in turn marks
    // onboarding done.
    EXPECT_EQ(rig.keychain->items[QStringLiteral("userPassword")], QStringLiteral("secret"));
    EXPECT_EQ(rig.keychain->items[QStringLiteral("account_email")], QStringLiteral("ana@example.org"));
    EXPECT_TRUE(boot.container()->read(onboardingDoneProvider));
    // The playback rate is carried over as a local setting of the course database.
    const auto speed = test::await(SettingsRepository(boot.container()->read(appDatabaseProvider)).localParam(QStringLiteral("playbackRate")));
    EXPECT_EQ(speed, QStringLiteral("0.5"));
    // No privacy choice yet: the report waits, completed with the import's result.
    const auto report = LegacyMigrationReport::fromParameters(
        nlohmann::ordered_json::parse(rig.keychain->items[QStringLiteral("legacy_migration_report")].toStdString()));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->localStorage, LegacyLocalStorageResult::recovered);
    EXPECT_EQ(report->tolvaDbOutcome, QStringLiteral("imported"));
    // The report holds the import's outcome, its two skipped rows and the course language.
    EXPECT_EQ(report->tolvaDbRowsSkipped, 2);
    EXPECT_EQ(report->tolvaDbLanguage, QStringLiteral("en"));
}
