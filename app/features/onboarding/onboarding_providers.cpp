/*
 * Writes the device-wide onboarding mark first and sets the notifier state true only after that
 * write ends; also registers the notifier's provider.
 */
#include "features/onboarding/onboarding_providers.h"

namespace tolva {

QCoro::Task<void> OnboardingDoneNotifier::complete()
{
    const auto store = ref().read(globalParamStoreProvider);
    co_await store->markOnboardingDone();
    setState(true);
}

const NotifierProvider<OnboardingDoneNotifier> onboardingDoneProvider(QStringLiteral("onboardingDoneProvider"));

} // namespace tolva
