#pragma once

// The learner's consent choice, or none before the learner has chosen. The start-up sets it;
// saving a new choice comes with the consent screen.

#include "core/state/provider_container.h"
#include "core/privacy_choice.h"

namespace tolva {

class PrivacyNotifier : public Notifier<std::optional<PrivacyChoice>> {
public:
    std::optional<PrivacyChoice> build() override { return std::nullopt; }
    void set(std::optional<PrivacyChoice> choice) { setState(std::move(choice)); }
};

extern const NotifierProvider<PrivacyNotifier> privacyProvider;

} // namespace tolva
