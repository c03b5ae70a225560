#pragma once

#include "core/analytics/analytics.h"

namespace tolva {

// The crash-and-event analytics backend: forwards to the local event service.
class FirebaseAnalyticsBackend final : public Analytics {
public:
    void logErrorShown(const QString &screen, const QString &errorType) override;
};

} // namespace tolva
