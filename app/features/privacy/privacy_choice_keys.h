#pragma once

// The learner's privacy choice as the device-wide settings keep it.

#include "features/device_settings/global_param_store.h"
#include "features/device_settings/privacy_choice.h"

namespace tolva {

class PrivacyChoiceKeys {
public:
    explicit PrivacyChoiceKeys(GlobalParamStore params)
        : _params(std::move(params))
    {
    }
    // None when absent, cleared or not a readable record.
    QCoro::Task<std::optional<PrivacyChoice>> privacyChoice() const;
    QCoro::Task<void> setPrivacyChoice(PrivacyChoice choice) const;

private:
    GlobalParamStore _params;
};

} // namespace tolva
