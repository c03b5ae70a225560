#pragma once

// The learner's text size: one of six steps, published at once and kept device-wide.

#include "core/state/provider_container.h"
#include "features/device_settings/global_param_store.h"

#include <optional>

namespace tolva {

inline constexpr double kTextScaleSteps[] = {1.0, 1.15, 1.3, 1.5, 1.75, 2.0};

// The nearest step; ties go to the smaller one; no value gives 1.0.
double snapTextScale(std::optional<double> value);

class TextScaleNotifier : public Notifier<double> {
public:
    double build() override { return 1.0; }
    // Publishes the snapped value, then stores it; a keychain failure is logged and the value
    // stays in effect for this run.
    QCoro::Task<void> set(double value);
    void restore(std::optional<double> stored) { setState(snapTextScale(stored)); }
};

extern const NotifierProvider<TextScaleNotifier> textScaleProvider;

// The text size kept in the device-wide settings.
class TextScaleKeys {
public:
    explicit TextScaleKeys(GlobalParamStore params)
        : _params(std::move(params))
    {
    }
    // None when absent or not a number.
    QCoro::Task<std::optional<double>> textScale() const;
    QCoro::Task<void> setTextScale(double value) const;

private:
    GlobalParamStore _params;
};

// The user's text size over the platform's own text factor: a font size scaled by both, but
// never past three times its size, however large the two factors are together.
struct UserTextScaler {
    // The platform's factor; Linux gives none, which counts as the linear 1.0.
    double base = 1.0;
    double factor = 1.0;
    double scale(double fontSize) const;
    double textScaleFactor() const { return scale(1.0); }
    bool operator==(const UserTextScaler &) const = default;
};
inline constexpr double kMaxTextScaleOfSize = 3.0;

// The factor every text of the application is multiplied by.
double appliedTextScale(double platformFactor, double userFactor);

} // namespace tolva
