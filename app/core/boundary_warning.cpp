/*
 * Logs every boundary warning and sends each area/code pair once per process to the crash reporter
 * as a non-fatal event.
 */
#include "core/boundary_warning.h"

#include "core/crash_reporter.h"
#include "core/errors.h"
#include "core/log.h"

#include <set>

namespace tolva {

QString BoundaryWarning::toString() const
{
    QString s = QStringLiteral("BoundaryWarning: ") + area + QLatin1Char('/') + code;
    if (errorType)
        s += QStringLiteral(" (") + *errorType + QLatin1Char(')');
    return s;
}

void reportBoundaryWarning(const QString &area, const QString &code, const QString &stackTrace, std::exception_ptr error)
{
    std::optional<ErrorInfo> info;
    if (error)
        info = describeError(error);
    logWarn(area, info ? code + QStringLiteral(": ") + info->text : code);

    // A pair is marked as reported even when the reporter is not collecting, so later repeats of
    // it are only logged.
    static std::set<QString> reported;
    if (!reported.insert(area + QLatin1Char('/') + code).second)
        return;

    // A failure while reporting is logged and not rethrown.
    try {
        auto &reporter = CrashReporter::instance();
        if (reporter.isCollecting()) {
            // The error's type name is added only when an error was given.
            const BoundaryWarning warning{area, code, info ? std::optional<QString>(info->typeName) : std::nullopt};
            reporter.recordNonFatal({QStringLiteral("BoundaryWarning"), warning.toString()}, stackTrace);
        }
    } catch (...) {
        logWarn(area, QStringLiteral("boundary warning not reported: ") + describeError(std::current_exception()).text);
    }
}

} // namespace tolva
