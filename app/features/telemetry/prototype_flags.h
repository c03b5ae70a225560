#pragma once

// The home screen's "next step" prototype: decided by a remote feature flag, with an
// administrator override that is off in this build.

#include "core/state/provider_container.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace tolva {

using FeatureFlagValue = std::optional<nlohmann::ordered_json>;
using FeatureFlagReader = std::function<QCoro::Task<FeatureFlagValue>()>;

// Where feature-flag values come from. The local source answers at once; with no value set it
// answers none.
class FeatureFlagSource {
public:
    static FeatureFlagSource &instance();
    QCoro::Task<FeatureFlagValue> value(const QString &flag) const;
    void set(const QString &flag, FeatureFlagValue value);
    void clear() { _values.clear(); }

private:
    std::map<QString, FeatureFlagValue> _values;
};

extern const Provider<FeatureFlagReader> homeNextStepFlagReaderProvider;
extern const FutureProvider<bool> homeNextStepRemoteFlagProvider;

class HomeNextStepPrototype : public AsyncNotifier<bool> {
public:
    QCoro::Task<bool> build() override;
};
extern const AsyncNotifierProvider<HomeNextStepPrototype> homeNextStepPrototypeProvider;

// Process-wide switch read by the administrator override.
extern bool prototypesAllowed;

} // namespace tolva
