#pragma once

// Install attribution, as a local layer that records what it is given and sends nothing.

#include "core/state/provider_container.h"

#include <nlohmann/json.hpp>

namespace tolva {

class AttributionService {
public:
    // Applies the stored consent and starts the client.
    QCoro::Task<void> start();
    // Nothing for an empty identifier.
    void setCustomerUserId(const std::optional<QString> &uid);
    void logEvent(const QString &name, nlohmann::ordered_json values);

    bool started() const { return _started; }
    const std::optional<QString> &customerUserId() const { return _customerUserId; }
    const std::vector<std::pair<QString, nlohmann::ordered_json>> &events() const { return _events; }

private:
    bool _started = false;
    std::optional<QString> _customerUserId;
    std::vector<std::pair<QString, nlohmann::ordered_json>> _events;
};

extern const Provider<std::shared_ptr<AttributionService>> attributionServiceProvider;
// Reading it installs the hook that passes the account identifier after each synchronisation.
extern const Provider<bool> attributionCustomerIdProvider;

} // namespace tolva
