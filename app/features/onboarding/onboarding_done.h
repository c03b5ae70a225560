#pragma once

// Whether the learner is past onboarding: on this device, or as this course database or the
// stored credentials tell.

#include "core/state/provider_container.h"
#include "core/storage/global_param_store.h"
#include "core/storage/settings_repository.h"

namespace tolva {

QCoro::Task<bool> resolveOnboardingDone(const SettingsRepository &settings, const GlobalParamStore &store, bool hasSavedPassword);
QCoro::Task<bool> isOnboardingDone(const SettingsRepository &settings);

class OnboardingDoneNotifier : public Notifier<bool> {
public:
    bool build() override { return false; }
    void set(bool done) { setState(done); }
    QCoro::Task<void> complete();
    // Shows the wizard again; the device-wide mark keeps its value.
    void replay() { setState(false); }
};

extern const NotifierProvider<OnboardingDoneNotifier> onboardingDoneProvider;

} // namespace tolva
