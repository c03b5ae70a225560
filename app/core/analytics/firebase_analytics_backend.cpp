/*
 * Sends error-shown events to the local event recorder as error_shown, with screen and error_type
 * parameters.
 */
#include "core/analytics/firebase_analytics_backend.h"

#include "core/analytics/event_recorder.h"

namespace tolva {

void FirebaseAnalyticsBackend::logErrorShown(const QString &screen, const QString &errorType)
{
    EventRecorder::instance().logEvent(QStringLiteral("error_shown"),
                                       {{"screen", screen.toStdString()}, {"error_type", errorType.toStdString()}});
}

} // namespace tolva
