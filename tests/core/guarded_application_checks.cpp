// The application object of `main` and its end on an uncaught exception, in a process of their
// own: the other tests run under a plain application, where an exception that leaves an event
// handler reaches the test.

#include "core/async.h"
#include "core/crash_reporter.h"
#include "core/errors.h"
#include "core/guarded_application.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>

using namespace tolva;

namespace {

// Environment variable that marks a run as the child process of the terminate test; its value is
// the file the child writes crash reports to.
const char *const kTerminateChild = "TOLVA_TERMINATE_REPORT_FILE";

// Five passes, so events posted by handlers during one pass, such as the queued rename that then
// emits a signal, are also delivered.
void processEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Errors that reach the uncaught-error hook while it lives.
struct UncaughtErrors {
    std::vector<QString> texts;
    // The hook stores the text of each uncaught error for the lifetime of this object, and the
    // destructor removes it so later cases start without it.
    UncaughtErrors()
    {
        setUncaughtErrorHook([this](std::exception_ptr e) { texts.push_back(describeError(e).text); });
    }
    ~UncaughtErrors() { setUncaughtErrorHook(nullptr); }
};

[[noreturn]] void throwEscaping()
{
    // This message is what the parent reads back from the report's error field.
    throw std::runtime_error("escaped for good");
}

} // namespace

TEST(GuardedApplication, AnExceptionLeavingAnEventHandlerIsReportedAndTheLoopGoesOn)
{
    struct Case {
        const char *name;
        std::function<void(QObject &context)> post;
    };
    // Three routes by which an exception can leave a handler: a queued lambda, a zero-delay timer,
    // and a slot run by a signal emitted inside a queued event.
    const Case cases[] = {
        {"a lambda sent to the event loop",
         [](QObject &context) {
             QMetaObject::invokeMethod(&context, [] { throw std::runtime_error("handler broke"); }, Qt::QueuedConnection);
         }},
        {"a timer's lambda", [](QObject &context) { QTimer::singleShot(0, &context, [] { throw std::runtime_error("handler broke"); }); }},
        {"a lambda connected to a signal that an event emits",
         [](QObject &context) {
             QObject::connect(&context, &QObject::objectNameChanged, &context, [] { throw std::runtime_error("handler broke"); });
             QMetaObject::invokeMethod(&context, [&context] { context.setObjectName(QStringLiteral("renamed")); }, Qt::QueuedConnection);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        UncaughtErrors uncaught;
        QObject context;
        k.post(context);
        bool later = false;
        // Posted after the failing event; seeing it run proves the loop carried on past the
        // exception.
        QMetaObject::invokeMethod(&context, [&later] { later = true; }, Qt::QueuedConnection);
        ASSERT_NO_THROW(processEvents());
        // Exactly one error, with the handler's message, reached the hook.
        EXPECT_EQ(uncaught.texts, std::vector<QString>{QStringLiteral("handler broke")});
        EXPECT_TRUE(later) << "the events after it are delivered";
    }
}

TEST(TerminateReport, AProcessEndingOnAnUncaughtExceptionLeavesAFatalCrashReport)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("crash_reports.jsonl"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child runs this same executable; the marker makes it take the crash branch of main
    // instead of running the tests.
    environment.insert(QString::fromLatin1(kTerminateChild), file);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "it still ends as before";

    QFile reports(file);
    ASSERT_TRUE(reports.open(QIODevice::ReadOnly)) << "no crash report was written";
    // The report file holds one JSON object per line; only the first line is parsed.
    const QList<QByteArray> lines = reports.readAll().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    const auto report = nlohmann::ordered_json::parse(lines.front().toStdString());
    EXPECT_EQ(report.value("kind", ""), "fatal");
    EXPECT_EQ(report.value("error", ""), "escaped for good");
}

int main(int argc, char **argv)
{
    // In the child no test runs: it sets a local crash recorder on the given file, installs the
    // terminate report, and throws out of main.
    if (qEnvironmentVariableIsSet(kTerminateChild)) {
        // The child: ends on an exception that nothing catches.
        CrashReporter::setInstance(std::make_shared<LocalCrashRecorder>(qEnvironmentVariable(kTerminateChild)));
        installTerminateReport();
        throwEscaping();
    }
    // Uses the offscreen platform unless one is already set, so the tests need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created before the tests so that each event loop they run is handled by this application
    // object.
    GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
