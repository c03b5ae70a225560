#pragma once

#include "features/telemetry/event_analytics_backend.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tolva {

// The product-analytics backend: one constant instance over the local product-analytics
// service. Its state is process-wide: the super-properties registered so far (registered
// again after a reset, so they survive a sign-out), the last identified user and the cohort.
class PostHogAnalyticsBackend final : public EventAnalyticsBackend {
public:
    static std::shared_ptr<PostHogAnalyticsBackend> instance();

    void logScreenView(const QString &screenName) override;
    QCoro::Task<void> setUserProperties(AnalyticsUserProperties properties) override;
    void identifyUser(const QString &userId) override;
    void resetUser() override;
    void setCohort(const QString &cohort) override;

    // Inspection of the process-wide state.
    static const nlohmann::ordered_json &registered();
    static QString cohort();
    static void resetStateForTests();

protected:
    void sendEvent(const QString &name, nlohmann::ordered_json properties) override;

private:
    static void registerSuperProperty(const QString &name, nlohmann::ordered_json value);
};

} // namespace tolva
