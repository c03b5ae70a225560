/*
 * Completes onboarding by setting the device-wide mark first and then the provider's own state.
 */
#include "features/onboarding_screens/onboarding_providers.h"

#include "features/onboarding/onboarding_keys.h"

namespace tolva {

QCoro::Task<void> OnboardingDoneNotifier::complete()
{
    const OnboardingKeys onboarding(*ref().read(globalParamStoreProvider));
    co_await onboarding.markOnboardingDone();
    // The launch gate sees onboarding as done only after the mark is stored.
    setState(true);
}

const NotifierProvider<OnboardingDoneNotifier> onboardingDoneProvider(QStringLiteral("onboardingDoneProvider"));

} // namespace tolva
