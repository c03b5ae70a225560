/*
 * Sends this backend's events, screen views and user properties to the process-wide EventRecorder.
 */
#include "features/telemetry/firebase_analytics_backend.h"

#include "features/telemetry/event_recorder.h"

namespace tolva {

void FirebaseAnalyticsBackend::sendEvent(const QString &name, nlohmann::ordered_json properties)
{
    // Rewrites each top-level boolean as text before recording, so {"has_results": true} is stored
    // as "true"; numbers and strings are left as they are.
    for (auto &value : properties) {
        if (value.is_boolean())
            value = value.get<bool>() ? "true" : "false";
    }
    EventRecorder::instance().logEvent(name, std::move(properties));
}

void FirebaseAnalyticsBackend::logScreenView(const QString &screenName)
{
    EventRecorder::instance().logScreenView(screenName);
}

QCoro::Task<void> FirebaseAnalyticsBackend::setUserProperties(AnalyticsUserProperties p)
{
    auto &service = EventRecorder::instance();
    service.setUserProperty(QStringLiteral("app_locale"), p.appLocale);
    service.setUserProperty(QStringLiteral("target_language"), p.targetLanguage);
    service.setUserProperty(QStringLiteral("flavor"), p.environment);
    service.setUserProperty(QStringLiteral("type_version"), p.typeVersion);
    // An absent level or card count sets nothing, so the recorder keeps whatever value an earlier
    // call stored.
    if (p.currentLevel)
        service.setUserProperty(QStringLiteral("current_level"), QString::number(*p.currentLevel));
    if (p.nbCardsKnown)
        service.setUserProperty(QStringLiteral("nb_cards_known"), QString::number(*p.nbCardsKnown));
    co_return;
}

} // namespace tolva
