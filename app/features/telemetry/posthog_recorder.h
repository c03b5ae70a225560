#pragma once

// The local product-analytics service: it records what it is given (set-up, opt-in state,
// captured events, screens, super-properties, identifications, resets) so that tests and the
// administration screen can inspect it, and sends nothing. Feature flags are answered from the
// local flag source.

#include "features/telemetry/prototype_flags.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

namespace tolva {

struct PostHogConfig {
    // Client identifier of the project: kept for the service, never logged or shown.
    QString apiKey;
    QString host;
    bool optOut = true;
};

struct PostHogIdentification {
    QString distinctId;
    nlohmann::ordered_json userProperties;
};

class PostHogRecorder {
public:
    static PostHogRecorder &instance();

    QCoro::Task<void> setup(PostHogConfig config);
    bool isSetUp() const { return _setUp; }
    const QString &host() const { return _config.host; }
    bool startedOptedOut() const { return _config.optOut; }

    QCoro::Task<void> enable();
    QCoro::Task<void> disable();
    bool isEnabled() const { return _setUp && _enabled; }

    // Kept only while set up and enabled; the others are dropped, as the real service would.
    void capture(const QString &event, nlohmann::ordered_json properties);
    void screen(const QString &screenName);
    struct Captured {
        QString event;
        nlohmann::ordered_json properties;
    };
    const std::vector<Captured> &events() const { return _events; }
    const QStringList &screens() const { return _screens; }
    int droppedCount() const { return _dropped; }

    // The client's own state, kept whatever the opt-in.
    void registerProperty(const QString &name, nlohmann::ordered_json value);
    const nlohmann::ordered_json &superProperties() const { return _superProperties; }
    void identify(const QString &distinctId, nlohmann::ordered_json userProperties);
    const std::vector<PostHogIdentification> &identifications() const { return _identifications; }
    const QString &distinctId() const { return _distinctId; }
    // Forgets the identity and the super-properties.
    void reset();
    int resetCount() const { return _resets; }

    QCoro::Task<FeatureFlagValue> featureFlag(const QString &flag);

    // For tests: called with the name of each service call ("setup", "enable", "disable",
    // "featureFlag") and may throw to make it fail.
    void setFault(std::function<void(const QString &call)> fault) { _fault = std::move(fault); }
    void resetForTests() { *this = PostHogRecorder{}; }

private:
    void check(const QString &call) const
    {
        if (_fault)
            _fault(call);
    }

    PostHogConfig _config;
    bool _setUp = false;
    bool _enabled = false;
    std::vector<Captured> _events;
    QStringList _screens;
    int _dropped = 0;
    nlohmann::ordered_json _superProperties = nlohmann::ordered_json::object();
    std::vector<PostHogIdentification> _identifications;
    QString _distinctId;
    int _resets = 0;
    std::function<void(const QString &)> _fault;
};

} // namespace tolva
