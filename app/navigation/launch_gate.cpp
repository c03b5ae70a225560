/*
 * Decides which launch gate applies from the consent and onboarding providers, and gives the
 * location to show instead of a path. The router reads the gate when it navigates, and
 * launchRedirect maps that gate and a path to a replacement or to none.
 */
#include "navigation/launch_gate.h"

#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_provider.h"

namespace tolva {

// Consent is checked before onboarding. A learner who has neither chosen nor onboarded therefore
// lands on the consent screen first.
const Provider<LaunchGate> launchGateProvider(QStringLiteral("launchGateProvider"), [](Ref &ref) {
    if (!ref.watch(privacyProvider))
        return LaunchGate::privacy;
    if (!ref.watch(onboardingDoneProvider))
        return LaunchGate::onboarding;
    return LaunchGate::open;
});

std::optional<QString> launchRedirect(LaunchGate gate, const QString &location)
{
    const QString privacy = QStringLiteral("/privacy");
    const QString onboarding = QStringLiteral("/onboarding");
    switch (gate) {
    case LaunchGate::privacy:
        if (location == privacy)
            return std::nullopt;
        return privacy;
    case LaunchGate::onboarding:
        if (location == onboarding)
            return std::nullopt;
        return onboarding;
    case LaunchGate::open:
        // An open gate sends only the consent screen back to the root; every other path,
        // "/onboarding" included, passes.
        if (location == privacy)
            return QStringLiteral("/");
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tolva
