#pragma once

// Install attribution: which campaign brought the learner, and deferred links that open a tab.
// It runs only with the learner's consent to advertising measurement and the system's tracking
// authorisation; switched off in a run, it stays off until the next launch. The client is a
// local layer of ours that records what it is given and sends nothing.

#include "core/one_shot.h"
#include "features/device_settings/privacy_choice.h"
#include "core/state/provider_container.h"
#include "features/privacy/privacy_provider.h"

#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace tolva {

class Router;

struct AttributionConsent {
    bool subjectToGdpr = true;
    bool dataUsage = false;
    bool adsPersonalization = false;
    bool operator==(const AttributionConsent &) const = default;
};

// The attribution client, as the service drives it.
class AttributionClient {
public:
    using DeepLinkCallback = std::function<void(const QString &status, const std::optional<QVariantMap> &clickEvent)>;
    virtual ~AttributionClient() = default;
    virtual void setConsent(const AttributionConsent &consent) = 0;
    // True when the system lets the application measure the learner across applications.
    virtual QCoro::Task<bool> requestTrackingAuthorization() = 0;
    virtual void onDeepLink(DeepLinkCallback callback) = 0;
    virtual QCoro::Task<void> init() = 0;
    virtual void setCustomerUserId(const QString &id) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual QCoro::Task<void> logEvent(QString name, nlohmann::ordered_json values) = 0;
    virtual QCoro::Task<std::optional<QString>> deviceId() = 0;
};

// Records everything, sends nothing. This desktop has no tracking prompt: the authorisation is
// the value given (granted unless a test says otherwise).
class LocalAttributionClient final : public AttributionClient {
public:
    explicit LocalAttributionClient(bool trackingAuthorized = true);

    void setConsent(const AttributionConsent &consent) override { consents.push_back(consent); }
    QCoro::Task<bool> requestTrackingAuthorization() override;
    void onDeepLink(DeepLinkCallback callback) override { _deepLink = std::move(callback); }
    QCoro::Task<void> init() override;
    void setCustomerUserId(const QString &id) override { customerIds.push_back(id); }
    void start() override { started = true; }
    void stop() override { started = false; ++stops; }
    QCoro::Task<void> logEvent(QString name, nlohmann::ordered_json values) override;
    QCoro::Task<std::optional<QString>> deviceId() override;

    // What a deep link of the client would report.
    void deliverDeepLink(const QString &status, const std::optional<QVariantMap> &clickEvent);

    bool trackingAuthorized;
    int inits = 0;
    bool started = false;
    int stops = 0;
    std::vector<AttributionConsent> consents;
    std::vector<QString> customerIds;
    std::vector<std::pair<QString, nlohmann::ordered_json>> events;

private:
    DeepLinkCallback _deepLink;
    QString _deviceId;
};

class AttributionService {
public:
    using ReadChoice = std::function<std::optional<PrivacyChoice>()>;
    using DeepLinkHandler = std::function<void(const QVariantMap &parameters)>;

    AttributionService(std::shared_ptr<AttributionClient> client, ReadChoice readChoice, DeepLinkHandler onDeepLink = {});

    // With the consent to advertising measurement: the client's consent data, then the one
    // start sequence (later calls share it). Nothing once stopped in this run.
    QCoro::Task<void> start();
    void stop();
    // Ignores empty identifiers and the one already given; passed on when started, otherwise
    // during the start.
    void setCustomerUserId(const std::optional<QString> &id);
    // Only when started.
    QCoro::Task<void> logEvent(QString name, nlohmann::ordered_json values);
    QCoro::Task<std::optional<QString>> attributionId();

    bool started() const { return _started; }
    bool stopped() const { return _stopped; }

private:
    static QCoro::Task<void> startSequence(std::shared_ptr<AttributionService *> self, std::shared_ptr<AttributionClient> client);

    std::shared_ptr<AttributionClient> _client;
    ReadChoice _readChoice;
    DeepLinkHandler _onDeepLink;
    std::optional<OneShot<>> _pendingStart;
    bool _started = false;
    bool _stopped = false;
    std::optional<QString> _customerId;
    // Cleared when the service goes: a start sequence that outlives it stops touching it.
    std::shared_ptr<AttributionService *> _self = std::make_shared<AttributionService *>(this);

public:
    ~AttributionService() { *_self = nullptr; }
};

// The route of an attribution link's "deep_link_value" (trimmed, lower-cased); none otherwise.
std::optional<QString> resolveAttributionDeepLink(const QVariantMap &parameters);
// Goes to that route (replacing the location) when there is one.
void followAttributionDeepLink(Router &router, const QVariantMap &parameters);

// The client the service drives; tests give a LocalAttributionClient of their own.
extern const Provider<std::shared_ptr<AttributionClient>> attributionClientProvider;
// Follows the learner's consent: started when advertising measurement is allowed, stopped when
// it is withdrawn.
extern const Provider<std::shared_ptr<AttributionService>> attributionServiceProvider;
// Reading it installs the hook that passes the account identifier after each synchronisation.
extern const Provider<bool> attributionCustomerIdProvider;

// The consent's switch over `service`: the shell installs it as attributionSwitchProvider's override.
AttributionSwitch attributionSwitchOf(std::shared_ptr<AttributionService> service);

} // namespace tolva
