/*
 * Keeps exceptions from ending the process through the event loop. notify catches what an event
 * handler throws and reports it. A terminate handler records a fatal crash report, then passes
 * control to the handler it replaced.
 */
#include "core/guarded_application.h"

#include "core/async.h"
#include "core/crash_reporter.h"
#include "core/errors.h"

#include <exception>

namespace tolva {

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        reportUncaught(std::current_exception());
        return false;
    }
}

namespace {
std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void reportThenTerminate()
{
    // Once: a report that throws in its turn ends here without a second one.
    static bool reporting = false;
    if (!reporting) {
        reporting = true;
        try {
            auto &reporter = CrashReporter::instance();
            if (reporter.isCollecting()) {
                const std::exception_ptr error = std::current_exception();
                reporter.recordFatal(error ? describeError(error) : ErrorInfo{QStringLiteral("Terminate"), QStringLiteral("std::terminate")},
                                     QStringLiteral("std::terminate"));
            }
        } catch (...) {
        }
    }
    // Passes control to the handler installed before this one, then aborts in case that handler
    // returns.
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}
} // namespace

void installTerminateReport()
{
    static bool installed = false;
    // A second install would record reportThenTerminate as its own previous handler.
    if (std::exchange(installed, true))
        return;
    g_previousTerminate = std::set_terminate(reportThenTerminate);
}

} // namespace tolva
