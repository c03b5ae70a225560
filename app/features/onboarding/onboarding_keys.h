#pragma once

// Whether this device is past onboarding, and the one-time event of its first session, in the
// device-wide settings.

#include "features/device_settings/global_param_store.h"

namespace tolva {

class OnboardingKeys {
public:
    explicit OnboardingKeys(GlobalParamStore params)
        : _params(std::move(params))
    {
    }

    QCoro::Task<bool> onboardingDone() const;
    QCoro::Task<void> markOnboardingDone() const;
    // Arms the event once per device; taking it returns true once, then never again.
    QCoro::Task<void> armFirstSessionEvent() const;
    QCoro::Task<bool> takeFirstSessionEvent() const;

private:
    GlobalParamStore _params;
};

} // namespace tolva
