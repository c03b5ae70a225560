/*
 * Holds the screen and the described error for QML; the first shown() logs the error view to
 * analytics, with "unknown" for an empty screen, and starts a detached error mark for the current
 * provider scope.
 */
#include "core/widgets/tracked_error_view_model.h"

#include "core/analytics/analytics.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/error_marks.h"
#include "core/state/provider_scope.h"

namespace tolva {

TrackedErrorViewModel::TrackedErrorViewModel(QObject *parent)
    : QObject(parent)
{
}

void TrackedErrorViewModel::setScreen(const QString &screen)
{
    if (_screen == screen)
        return;
    _screen = screen;
    emit screenChanged();
}

void TrackedErrorViewModel::setError(std::exception_ptr error)
{
    const auto info = describeError(error);
    _errorType = info.typeName;
    _errorText = info.text;
    emit errorChanged();
}

void TrackedErrorViewModel::shown()
{
    // std::exchange returns the old flag, so only the first call passes; setError() leaves the
    // flag set.
    if (std::exchange(_recorded, true))
        return;
    Analytics::instance().logErrorShown(_screen.isEmpty() ? QStringLiteral("unknown") : _screen, _errorType);
    startDetached(markErrorShown(ProviderScope::current()));
}

} // namespace tolva
