#include "navigation/launch_gate.h"

#include "features/onboarding/onboarding_done.h"
#include "features/privacy/privacy_provider.h"

namespace tolva {

const Provider<LaunchGate> launchGateProvider(QStringLiteral("launchGateProvider"), [](Ref &ref) {
    if (!ref.watch(privacyProvider))
        return LaunchGate::consent;
    if (!ref.watch(onboardingDoneProvider))
        return LaunchGate::onboarding;
    return LaunchGate::open;
});

} // namespace tolva
