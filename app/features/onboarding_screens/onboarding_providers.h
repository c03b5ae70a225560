#pragma once

// Whether the learner is past onboarding. The start-up sets it from resolveOnboardingDone
// before the first screen; the launch gate watches it.

#include "core/state/provider_container.h"
#include "features/onboarding/course_catalog.h"

namespace tolva {

class OnboardingDoneNotifier : public Notifier<bool> {
public:
    bool build() override { return false; }
    void set(bool done) { setState(done); }
    // Marks onboarding done on this device, then here.
    QCoro::Task<void> complete();
    // Shows the wizard again; the device-wide mark keeps its value.
    void replay() { setState(false); }
};

extern const NotifierProvider<OnboardingDoneNotifier> onboardingDoneProvider;

} // namespace tolva
