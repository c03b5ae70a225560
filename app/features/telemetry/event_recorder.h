#pragma once

// The local event service behind the crash-and-event analytics backend: it records what it is
// given (consent, collection switch, events, screen views, user properties) so that tests and
// the administration screen can inspect it, and sends nothing.

#include <QString>
#include <QStringList>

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

    // Events and screen views are kept only while collection is enabled, as the real service
    // would send them; the others are dropped.
    void logEvent(const QString &name, nlohmann::ordered_json params);
    void logScreenView(const QString &screenName);
    const std::vector<RecordedEvent> &events() const { return _events; }
    const QStringList &screenViews() const { return _screenViews; }
    int droppedCount() const { return _dropped; }

    // User properties are the service's own state: kept whatever the switch, by name, a later
    // value replacing the earlier one.
    void setUserProperty(const QString &name, const QString &value);
    const nlohmann::ordered_json &userProperties() const { return _userProperties; }

    void reset();

private:
    AnalyticsConsent _consent;
    bool _collectionEnabled = false;
    std::vector<RecordedEvent> _events;
    QStringList _screenViews;
    int _dropped = 0;
    nlohmann::ordered_json _userProperties = nlohmann::ordered_json::object();
};

} // namespace tolva
