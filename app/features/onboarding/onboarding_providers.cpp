#include "features/onboarding/onboarding_providers.h"

namespace tolva {

QCoro::Task<void> OnboardingDoneNotifier::complete()
{
    const auto store = ref().read(globalParamStoreProvider);
    auto writing = store->markOnboardingDone();
    co_await std::move(writing);
    setState(true);
}

const NotifierProvider<OnboardingDoneNotifier> onboardingDoneProvider(QStringLiteral("onboardingDoneProvider"));

} // namespace tolva
