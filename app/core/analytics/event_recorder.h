#pragma once

// The local event service behind the crash-and-event analytics backend: it records what it is
// given (events, consent, collection switch) so that tests and the administration screen can
// inspect it, and sends nothing.

#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace tolva {

struct AnalyticsConsent {
    bool analyticsStorage = false;
    bool adStorage = false;
    bool adUserData = false;
    bool adPersonalizationSignals = false;
    bool operator==(const AnalyticsConsent &) const = default;
};

struct RecordedEvent {
    QString name;
    nlohmann::ordered_json params;
};

class EventRecorder {
public:
    // The process-wide service of the default application.
    static EventRecorder &instance();

    void setConsent(const AnalyticsConsent &consent) { _consent = consent; }
    const AnalyticsConsent &consent() const { return _consent; }
    void setCollectionEnabled(bool enabled) { _collectionEnabled = enabled; }
    bool collectionEnabled() const { return _collectionEnabled; }

    // Kept only while collection is enabled, as the real service would.
    void logEvent(const QString &name, nlohmann::ordered_json params);
    const std::vector<RecordedEvent> &events() const { return _events; }
    void reset();

private:
    AnalyticsConsent _consent;
    bool _collectionEnabled = false;
    std::vector<RecordedEvent> _events;
};

} // namespace tolva
