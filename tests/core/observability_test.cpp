// Logging, crash reporting, consent, uncaught errors, boundary warnings and boot diagnostics.

#include "core/analytics/analytics.h"
#include "features/telemetry/event_recorder.h"
#include "core/boot_diagnostics.h"
#include "core/boundary_warning.h"
#include "core/crash_reporter.h"
#include "core/error_marks.h"
#include "core/errors.h"
#include "features/telemetry/firebase_bootstrap.h"
#include "core/log.h"
#include "core/provider_logger.h"
#include "core/state/provider_scope.h"
#include "core/uncaught_async_error.h"
#include "core/widgets/tracked_error_view_model.h"
#include "support/qt_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

// Installs an in-memory collecting reporter for the test and restores the process state after.
class CollectingReporter : public ::testing::Test {
protected:
    // Resetting first drops any reporter or Firebase state an earlier test left behind, so
    // setInstance installs this recorder onto a clean process.
    void SetUp() override
    {
        resetFirebaseForTests();
        recorder = std::make_shared<LocalCrashRecorder>(QString());
        CrashReporter::setInstance(recorder);
    }
    // Resetting on teardown leaves the non-collecting default reporter in place, so later tests do
    // not report into this recorder.
    void TearDown() override { resetFirebaseForTests(); }

    std::shared_ptr<LocalCrashRecorder> recorder;
    // As a member, the capture covers the whole test body, from SetUp to TearDown.
    LogCapture log;
};

// Builds a PlatformError for the audio-session area, so the cases that use it differ only by their
// code.
std::exception_ptr platformError(const QString &code)
{
    return std::make_exception_ptr(PlatformError(code, QStringLiteral("audio session")));
}

} // namespace

TEST_F(CollectingReporter, LogErrorSendsANonFatalReportWithTheMessageWhenNoErrorIsGiven)
{
    // Given only a message, logError makes that message the report's error text. Given an
    // exception, it uses the exception's type name and text instead. Both reports are non-fatal.
    logError(QStringLiteral("db"), QStringLiteral("Base illisible"));
    logError(QStringLiteral("db"), QStringLiteral("Ouverture"), std::make_exception_ptr(StateError(QStringLiteral("locked"))));

    ASSERT_EQ(recorder->reports().size(), 2u);
    EXPECT_EQ(recorder->reports()[0].errorText, QStringLiteral("Base illisible"));
    EXPECT_EQ(recorder->reports()[1].errorType, QStringLiteral("StateError"));
    EXPECT_EQ(recorder->reports()[1].errorText, QStringLiteral("locked"));
    EXPECT_EQ(recorder->reports()[1].kind, CrashReport::Kind::NonFatal);

    // Each logError also writes exactly one log record at Error level under its tag.
    ASSERT_EQ(log.records().size(), 2u);
    EXPECT_EQ(log.records()[0].level, LogLevel::Error);
    EXPECT_EQ(log.records()[0].tag, QStringLiteral("db"));
}

TEST(Logging, NothingReachesCrashReportingBeforeItIsInstalled)
{
    // After the reset the installed reporter does not collect, so the three calls reach the log
    // only.
    resetFirebaseForTests();
    LogCapture log;
    logInfo(QStringLiteral("boot"), QStringLiteral("a"));
    logWarn(QStringLiteral("boot"), QStringLiteral("b"));
    logError(QStringLiteral("boot"), QStringLiteral("c"));
    EXPECT_FALSE(CrashReporter::instance().isCollecting());
    ASSERT_EQ(log.records().size(), 3u);
    // Info, warning and error records carry levels 800, 900 and 1000, and sequence numbers grow
    // with each record.
    EXPECT_EQ(int(log.records()[0].level), 800);
    EXPECT_EQ(int(log.records()[1].level), 900);
    EXPECT_EQ(int(log.records()[2].level), 1000);
    EXPECT_LT(log.records()[0].sequence, log.records()[1].sequence);
}

TEST(CrashRecorder, WritesJsonLinesWithTheRecentLog)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reports/crash_reports.jsonl"));
    {
        // The inner scope destroys the recorder before its file is read back below.
        LocalCrashRecorder recorder(path);
        // Logged before the fatal report, so this line has to appear in that report's recentLog.
        logInfo(QStringLiteral("sync"), QStringLiteral("avant"));
        // The "reports" directory does not exist beforehand; opening the file below requires the
        // recorder to have created it.
        recorder.recordFatal({QStringLiteral("StateError"), QStringLiteral("boom")}, QStringLiteral("#0 main"));
        recorder.recordToolkitError(QStringLiteral("layout"));
        ASSERT_EQ(recorder.reports().size(), 2u);
        EXPECT_FALSE(recorder.reports()[0].recentLog.empty());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // ordered_json keeps the key order as written, so the begin() check below sees the first key
    // the recorder wrote.
    const auto first = nlohmann::ordered_json::parse(lines[0].toStdString());
    EXPECT_EQ(first["kind"], "fatal");
    EXPECT_EQ(first["error"], "boom");
    EXPECT_EQ(first.begin().key(), "kind");
}

// A refusal carrying megabytes, then more errors, with long log lines before each: every report
// stays small, and the file is moved aside once past its size, so that the reports on disk
// never grow past two files' worth.
TEST(CrashRecorder, EachReportAndTheFileStaySmall)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash_reports.jsonl"));
    resetFirebaseForTests();
    auto installed = std::make_shared<LocalCrashRecorder>(path);
    CrashReporter::setInstance(installed);
    LocalCrashRecorder &recorder = *installed;
    // 4 Mi characters, far above every per-report bound checked below.
    const QString huge(4 * 1024 * 1024, QLatin1Char('m'));
    // A hundred 600-character lines come to 60,000 characters, more than the 16 KiB a report's
    // recent-log copy may hold, so only the latest lines can fit.
    for (int i = 0; i < 100; ++i)
        logInfo(QStringLiteral("sync"), QString(600, QLatin1Char('a' + i % 26)));
    // This logError is the first of the four reports; the three recordNonFatal calls make the
    // rest.
    logError(QStringLiteral("sync"), QStringLiteral("syncNow : refus serveur — ") + QString(20 * 1024, QLatin1Char('m')));
    for (int i = 0; i < 3; ++i)
        recorder.recordNonFatal({QStringLiteral("StateError"), huge}, huge);
    ASSERT_EQ(recorder.reports().size(), 4u);
    for (const CrashReport &report : recorder.reports()) {
        EXPECT_LE(report.errorText.size(), 4001);
        EXPECT_LE(report.stackTrace.size(), 4001);
        qsizetype copied = 0;
        for (const QString &line : report.recentLog)
            copied += line.size();
        EXPECT_LE(copied, 16 * 1024);
        EXPECT_FALSE(report.recentLog.empty()) << "the latest lines are still there";
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // trimmed drops the final newline, so the split gives one entry per report and no trailing
    // empty one.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    EXPECT_EQ(lines.size(), 4);
    for (const QByteArray &line : lines) {
        EXPECT_LT(line.size(), 64 * 1024);
        // With exceptions off, parse returns a discarded value on bad JSON, so a line cut
        // mid-report fails this check instead of throwing.
        EXPECT_FALSE(nlohmann::ordered_json::parse(line.toStdString(), nullptr, false).is_discarded());
    }
    file.close();

    // Many reports: the file is moved to ".1" when full, and only two files are ever kept.
    for (int i = 0; i < 200; ++i)
        recorder.recordNonFatal({QStringLiteral("StateError"), huge}, huge);
    EXPECT_LE(QFileInfo(path).size(), 1024 * 1024);
    EXPECT_LE(QFileInfo(path + QStringLiteral(".1")).size(), 1024 * 1024);
    EXPECT_GT(QFileInfo(path + QStringLiteral(".1")).size(), 512 * 1024);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    // 204 reports were made in all (4 plus 200), yet the in-memory list is bounded at 200.
    EXPECT_LE(recorder.reports().size(), 200u);
    // Uninstalls the recorder so it is not left as the process-wide instance after the test.
    CrashReporter::setInstance(nullptr);
}

TEST(UncaughtAsyncErrors, AreClassifiedAndAlwaysHandled)
{
    struct Case {
        const char *name;
        std::exception_ptr error;
        size_t nonFatal;
        size_t fatal;
        bool fatalCallback;
        const char *tag;
        LogLevel level;
    };
    // Each case gives the expected non-fatal and fatal report counts, whether the fatal callback
    // runs, and the tag and level of the single log line. Interrupted playback is only logged, the
    // two listed session codes are reported as non-fatal under "audio", and any other error is
    // reported both ways and calls the fatal callback.
    const std::vector<Case> cases{
        {"playback interrupted", std::make_exception_ptr(PlaybackInterruptedError()), 0, 0, false, "global", LogLevel::Info},
        {"refused session 561015905", platformError(QStringLiteral("561015905")), 1, 0, false, "audio", LogLevel::Error},
        {"refused session 560557684", platformError(QStringLiteral("560557684")), 1, 0, false, "audio", LogLevel::Error},
        {"other platform code", platformError(QStringLiteral("42")), 1, 1, true, "global", LogLevel::Error},
        {"plain error", std::make_exception_ptr(std::runtime_error("x")), 1, 1, true, "global", LogLevel::Error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetFirebaseForTests();
        auto recorder = std::make_shared<LocalCrashRecorder>(QString());
        CrashReporter::setInstance(recorder);
        LogCapture log;
        bool fatalCalled = false;
        // The call returns true in every case.
        EXPECT_TRUE(reportUncaughtAsyncError(c.error, {}, [&] { fatalCalled = true; }));
        size_t nonFatal = 0, fatal = 0;
        // Tallies the recorder's reports by their kind.
        for (const auto &r : recorder->reports())
            (r.kind == CrashReport::Kind::Fatal ? fatal : nonFatal)++;
        EXPECT_EQ(nonFatal, c.nonFatal);
        EXPECT_EQ(fatal, c.fatal);
        EXPECT_EQ(fatalCalled, c.fatalCallback);
        ASSERT_EQ(log.records().size(), 1u);
        EXPECT_EQ(log.records()[0].tag, QString::fromLatin1(c.tag));
        EXPECT_EQ(log.records()[0].level, c.level);
    }
    resetFirebaseForTests();
}

TEST_F(CollectingReporter, BoundaryWarningIsLoggedEachTimeAndReportedOncePerAreaAndCode)
{
    // The repeated area and code pair is logged twice but reported once; a different code in the
    // same area gets its own report.
    reportBoundaryWarning(QStringLiteral("sync"), QStringLiteral("saved_password_rejected"));
    reportBoundaryWarning(QStringLiteral("sync"), QStringLiteral("saved_password_rejected"));
    // With an exception, the log message gains the exception's text after a colon, and the report
    // gains its type in parentheses.
    reportBoundaryWarning(QStringLiteral("sync"), QStringLiteral("still_inconsistent_after_resyncs"), {},
                          std::make_exception_ptr(FormatError(QStringLiteral("bad row"))));

    const auto lines = log.withTag(QStringLiteral("sync"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_EQ(lines[0].message, QStringLiteral("saved_password_rejected"));
    EXPECT_EQ(lines[2].message, QStringLiteral("still_inconsistent_after_resyncs: bad row"));

    ASSERT_EQ(recorder->reports().size(), 2u);
    EXPECT_EQ(recorder->reports()[0].errorText, QStringLiteral("BoundaryWarning: sync/saved_password_rejected"));
    EXPECT_EQ(recorder->reports()[1].errorText,
              QStringLiteral("BoundaryWarning: sync/still_inconsistent_after_resyncs (FormatError)"));
}

TEST(FirebaseStart, ConsentFollowsTheChoice)
{
    struct Case {
        const char *name;
        std::optional<PrivacyChoice> choice;
        AnalyticsConsent consent;
        bool collection;
    };
    const QDateTime at = QDateTime::fromString(QStringLiteral("2026-12-01T10:00:00"), Qt::ISODate);
    const std::vector<Case> cases{
        {"no stored choice", std::nullopt, {false, false, false, false}, false},
        {"statistics only", PrivacyChoice{true, false, false, at}, {true, false, false, false}, true},
        {"measurement only", PrivacyChoice{false, true, false, at}, {false, true, true, false}, false},
        {"everything", PrivacyChoice{true, true, true, at}, {true, true, true, true}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetFirebaseForTests();
        // Before the start nothing is applied.
        test::await(applyAnalyticsConsent(c.choice));
        // Applying consent before the start leaves the default consent, so a choice only takes
        // effect through initFirebase.
        EXPECT_EQ(EventRecorder::instance().consent(), AnalyticsConsent{});

        test::await(initFirebase(c.choice));
        EXPECT_TRUE(firebaseReady());
        EXPECT_EQ(EventRecorder::instance().consent(), c.consent);
        EXPECT_EQ(EventRecorder::instance().collectionEnabled(), c.collection);
        // Crash reporting collects after the start in every case, including the case with no
        // stored choice.
        EXPECT_TRUE(CrashReporter::instance().isCollecting());
    }
    resetFirebaseForTests();
}

TEST(FirebaseStart, AFailureKeepsWhatWasDoneAndLeavesTheNoopServices)
{
    resetFirebaseForTests();
    LogCapture log;
    // The fault hook receives each step's number; throwing at step 4 makes the start fail partway
    // through.
    setFirebaseInitFault([](int step) {
        if (step == 4)
            throw StateError(QStringLiteral("no services"));
    });
    test::await(initFirebase(std::nullopt));
    EXPECT_TRUE(firebaseReady()) << "the ready flag set before the failure stays";
    // Steps done before the failure stay done, so the ready flag stays set, but crash reporting
    // stays on the non-collecting reporter.
    EXPECT_FALSE(CrashReporter::instance().isCollecting());
    EXPECT_TRUE(log.contains(QStringLiteral("firebase"), QStringLiteral("Init Firebase échouée — observabilité désactivée")));
    resetFirebaseForTests();
}

TEST(BootDiagnosticsLines, CarryTheSecondsSinceTheFirstLineRoundedToATenth)
{
    auto &d = BootDiagnostics::instance();
    d.resetForTests();
    qint64 elapsed = 0;
    // Replaces the clock with a value the test sets by hand. Read as milliseconds, it gives the
    // expected lines: 99 becomes 0.099 s, shown as +0.1s, and 12345 becomes 12.345 s, shown as
    // +12.3s.
    d.setElapsedSource([&] { return elapsed; });
    LogCapture log;
    int changes = 0;
    // Counts linesChanged emissions; one is expected per added line.
    QObject::connect(&d, &BootDiagnostics::linesChanged, &d, [&] { ++changes; });

    addBootDiagnostic(QStringLiteral("boot: début"));
    elapsed = 99;
    addBootDiagnostic(QStringLiteral("boot: a"));
    elapsed = 12345;
    addBootDiagnostic(QStringLiteral("boot: contenu prêt"));

    // Each line is the elapsed-seconds prefix, then two spaces, then the text; the same string
    // also goes to the log under "boot".
    EXPECT_EQ(bootDiagnostics(), (QStringList{QStringLiteral("+0.0s  boot: début"), QStringLiteral("+0.1s  boot: a"),
                                              QStringLiteral("+12.3s  boot: contenu prêt")}));
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(log.contains(QStringLiteral("boot"), QStringLiteral("+12.3s  boot: contenu prêt")));
    // Disconnects the counting lambda before the test's locals end, since the singleton lives on
    // and would otherwise call into them.
    QObject::disconnect(&d, nullptr, &d, nullptr);
    d.resetForTests();
}

TEST(ProviderFailures, AreLoggedWithTheProviderNameOrType)
{
    LogCapture log;
    ProviderCrashLogger logger;
    const Provider<int> named(QStringLiteral("statsProvider"), [](Ref &) { return 0; });
    // With an empty name the logger falls back to the type name, which shows as "Provider".
    const Provider<int> unnamed(QString(), [](Ref &) { return 0; });
    logger.providerDidFail(named, std::make_exception_ptr(std::runtime_error("x")));
    logger.providerDidFail(unnamed, std::make_exception_ptr(std::runtime_error("x")));
    ASSERT_EQ(log.records().size(), 2u);
    EXPECT_EQ(log.records()[0].tag, QStringLiteral("state"));
    EXPECT_EQ(log.records()[0].message, QStringLiteral("Provider en échec : statsProvider"));
    EXPECT_EQ(log.records()[1].message, QStringLiteral("Provider en échec : Provider"));
}

TEST(TrackedErrorView, RecordsTheFirstShowingOnly)
{
    resetFirebaseForTests();
    // The view holds no container: it reports to the mounted one's back-end.
    ProviderContainer container({analyticsProvider.overrideWithValue(
        test::await(initFirebase(PrivacyChoice{true, false, false, QDateTime::currentDateTime()})))});
    // The view model finds its back-end through the current ProviderScope container. It is set
    // here and cleared at the end, so no pointer to the local container remains.
    ProviderScope::setCurrent(&container);
    TrackedErrorViewModel model;
    // The two shown calls come before any screen is set, so they record one event with screen
    // "unknown"; setting the screen afterwards does not change that event.
    model.setError(std::make_exception_ptr(TimeoutError(15000)));
    model.shown();
    model.shown();
    model.setScreen(QStringLiteral("/learn"));
    TrackedErrorViewModel other;
    other.setError(std::make_exception_ptr(std::runtime_error("x")));
    other.setScreen(QStringLiteral("/learn"));
    // The second model is tracked on its own, so its first showing records another event, this
    // time with the screen set beforehand.
    other.shown();

    const auto &events = EventRecorder::instance().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, QStringLiteral("error_shown"));
    EXPECT_EQ(events[0].params, (nlohmann::ordered_json{{"screen", "unknown"}, {"error_type", "TimeoutError"}}));
    EXPECT_EQ(events[1].params["screen"], "/learn");
    // The error type is the exception's class name, written without the std namespace.
    EXPECT_EQ(events[1].params["error_type"], "runtime_error");
    ProviderScope::setCurrent(nullptr);
    resetFirebaseForTests();
}

// The first showing marks the error through the mounted container's writer; without a mounted
// container the mark is dropped.
TEST(TrackedErrorView, MarksTheErrorThroughTheMountedContainersWriter)
{
    auto marks = std::make_shared<std::vector<qint64>>();
    // The overridden writer keeps the milliseconds it receives, so the test can count the marks.
    ProviderContainer container({errorTimeWriterProvider.overrideWithValue(ErrorTimeWriter([marks](qint64 ms) -> QCoro::Task<void> {
        marks->push_back(ms);
        co_return;
    }))});
    // No container is current at this point, so this showing has no writer to mark through.
    TrackedErrorViewModel unmounted;
    unmounted.shown();
    // Runs any queued write before the check, so an empty list means no mark was sent.
    test::processEvents();
    EXPECT_TRUE(marks->empty());

    ProviderScope::setCurrent(&container);
    TrackedErrorViewModel model;
    model.shown();
    // The repeated showing adds no mark, so exactly one is expected.
    model.shown();
    test::processEvents();
    ProviderScope::setCurrent(nullptr);
    EXPECT_EQ(marks->size(), 1u);
}
