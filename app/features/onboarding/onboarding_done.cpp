/*
 * Decides and records whether the learner is past onboarding. resolveOnboardingDone answers true
 * at once when the device-wide store already says so. Otherwise any one of a stored email, the
 * wizard flag in the settings repository or a saved password counts as done. That case also writes
 * the device-wide mark, so later checks stop at the first step. The notifier's complete writes the
 * same mark before its state turns true.
 */
#include "features/onboarding/onboarding_done.h"

namespace tolva {

QCoro::Task<bool> isOnboardingDone(const SettingsRepository &settings)
{
    auto reading = settings.getVariable(settings_keys::wizardShown);
    co_return (co_await std::move(reading)) == QStringLiteral("true");
}

QCoro::Task<bool> resolveOnboardingDone(const SettingsRepository &settings, const GlobalParamStore &store, bool hasSavedPassword)
{
    auto reading = store.onboardingDone();
    const bool doneOnDevice = co_await std::move(reading);
    if (doneOnDevice)
        co_return true;
    auto reading2 = settings.getVariable(settings_keys::userEmail);
    const bool hasEmail = (co_await std::move(reading2)).has_value();
    auto reading3 = isOnboardingDone(settings);
    const bool wizardDone = co_await std::move(reading3);
    if (!(wizardDone || hasEmail || hasSavedPassword))
        co_return false;
    auto writing = store.markOnboardingDone();
    co_await std::move(writing);
    co_return true;
}

QCoro::Task<void> OnboardingDoneNotifier::complete()
{
    const auto store = ref().read(globalParamStoreProvider);
    auto writing = store->markOnboardingDone();
    co_await std::move(writing);
    setState(true);
}

const NotifierProvider<OnboardingDoneNotifier> onboardingDoneProvider(QStringLiteral("onboardingDoneProvider"));

} // namespace tolva
