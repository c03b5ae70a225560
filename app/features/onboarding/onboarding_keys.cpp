/*
 * Keeps two device-wide flags as strings in the global parameter store. Onboarding done is stored
 * as "true". The first-session event moves from no value to "armed" to "sent".
 */
#include "features/onboarding/onboarding_keys.h"

namespace tolva {

namespace {
const QString kOnboardingDone = QStringLiteral("onboarding_done");
const QString kFirstSessionEvent = QStringLiteral("first_session_event");
} // namespace

QCoro::Task<bool> OnboardingKeys::onboardingDone() const
{
    co_return (co_await _params.read(kOnboardingDone)) == QStringLiteral("true");
}

QCoro::Task<void> OnboardingKeys::markOnboardingDone() const
{
    co_await _params.write(kOnboardingDone, QStringLiteral("true"));
}

QCoro::Task<void> OnboardingKeys::armFirstSessionEvent() const
{
    const GlobalParamStore params = _params;
    const auto current = co_await params.read(kFirstSessionEvent);
    // Arming writes only when the key has no value, so a later arm never turns "sent" back into
    // "armed".
    if (!current) {
        co_await params.write(kFirstSessionEvent, QStringLiteral("armed"));
    }
}

QCoro::Task<bool> OnboardingKeys::takeFirstSessionEvent() const
{
    const GlobalParamStore params = _params;
    const auto current = co_await params.read(kFirstSessionEvent);
    if (current != QStringLiteral("armed"))
        co_return false;
    co_await params.write(kFirstSessionEvent, QStringLiteral("sent"));
    co_return true;
}

} // namespace tolva
