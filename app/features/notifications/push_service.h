#pragma once

// The push service's deep link: a push message opened before the application was ready
// leaves its location here; the shell performs it on the next resume, through the router.

#include "core/state/provider_container.h"

#include <QString>

#include <memory>
#include <optional>

namespace tolva {

class AppRouter;

class PushService {
public:
    void setPendingDeeplink(QString location) { _pending = std::move(location); }
    // Reads the stored deep link, removes it and opens it.
    QCoro::Task<void> consumePendingDeeplink(std::shared_ptr<AppRouter> router);
    int consumeCalls() const { return _consumeCalls; }

private:
    std::optional<QString> _pending;
    int _consumeCalls = 0;
};

extern const Provider<std::shared_ptr<PushService>> pushServiceProvider;

} // namespace tolva
