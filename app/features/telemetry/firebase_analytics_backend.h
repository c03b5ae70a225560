#pragma once

#include "features/telemetry/event_analytics_backend.h"

namespace tolva {

// The crash-and-event analytics backend. Stateless: everything goes to the service of the
// default application (the local EventRecorder). Booleans go out as the texts "true" and
// "false"; identity and cohort belong to product analytics and do nothing here.
class FirebaseAnalyticsBackend final : public EventAnalyticsBackend {
public:
    void logScreenView(const QString &screenName) override;
    QCoro::Task<void> setUserProperties(AnalyticsUserProperties properties) override;

protected:
    void sendEvent(const QString &name, nlohmann::ordered_json properties) override;
};

} // namespace tolva
