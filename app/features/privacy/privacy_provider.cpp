/*
 * Defines the providers around the privacy choice and the notifier's save sequence. save reads its
 * dependencies from the container first. It asks trackingAllowedProvider only when an advertising
 * purpose is on, and clears both advertising purposes when that answer is false. It then publishes
 * the choice, stores it, applies it to analytics, sends the legacy storage report and starts or
 * stops attribution. The defaults here answer tracking as denied and make attribution do nothing,
 * so other behaviour comes from overrides.
 */
#include "features/privacy/privacy_provider.h"

#include "features/telemetry/posthog_init.h"
#include "core/analytics/analytics.h"
#include "core/async.h"
#include "core/clock.h"
#include "features/telemetry/firebase_bootstrap.h"
#include "core/log.h"
#include "core/next_signal.h"
#include "features/device_settings/global_param_store.h"
#include "features/privacy/privacy_choice_keys.h"
#include "features/legacy_import/legacy_local_storage_recovery.h"

#include <QPointer>

namespace tolva {

namespace {

QCoro::Task<void> applyPrivacyToAnalytics(std::optional<PrivacyChoice> choice)
{
    // Analytics consent first, then product analytics, each awaited before the next starts.
    co_await applyAnalyticsConsent(choice);
    co_await applyPostHogConsent(choice);
}

QCoro::Task<TrackingStatus> trackingNotAvailableHere()
{
    // With this default every request answers denied, so save clears the advertising purposes.
    co_return TrackingStatus::denied;
}

} // namespace

const NotifierProvider<PrivacyNotifier> privacyProvider(QStringLiteral("privacyProvider"));

const Provider<TrackingAuthorizer> trackingAuthorizerProvider(QStringLiteral("trackingAuthorizerProvider"), [](Ref &) {
    return TrackingAuthorizer(trackingNotAvailableHere);
});

const Provider<AppLifecycle *> trackingLifecycleProvider(QStringLiteral("trackingLifecycleProvider"),
                                                         [](Ref &) { return &AppLifecycle::platform(); });

const FutureProvider<bool> trackingAllowedProvider(
    QStringLiteral("trackingAllowedProvider"),
    [](Ref ref) -> QCoro::Task<bool> {
        try {
            QPointer<AppLifecycle> lifecycle = ref.read(trackingLifecycleProvider);
            const TrackingAuthorizer authorize = ref.read(trackingAuthorizerProvider);
            // Waits on each stateChanged until the application is resumed; if the lifecycle object
            // is destroyed the QPointer turns null, the loop ends and the authoriser is asked
            // anyway.
            if (lifecycle && lifecycle->state() != AppLifecycleState::resumed) {
                while (lifecycle && lifecycle->state() != AppLifecycleState::resumed)
                    co_await NextSignal{lifecycle.data(), &AppLifecycle::stateChanged};
            }
            // Only authorized counts; notDetermined, restricted and denied read false, as does any
            // exception.
            co_return (co_await authorize()) == TrackingStatus::authorized;
        } catch (...) {
            co_return false;
        }
    },
    true);

const Provider<ApplyMeasurementConsent> applyMeasurementConsentProvider(QStringLiteral("applyMeasurementConsentProvider"),
                                                                        [](Ref &) {
                                                                            return ApplyMeasurementConsent(applyPrivacyToAnalytics);
                                                                        });

const Provider<AttributionSwitch> attributionSwitchProvider(QStringLiteral("attributionSwitchProvider"), [](Ref &) {
    AttributionSwitch out;
    // Default switch: start completes at once and stop does nothing.
    out.start = []() -> QCoro::Task<void> { co_return; };
    out.stop = [] {};
    return out;
});

QCoro::Task<void> PrivacyNotifier::save(PrivacyChoice choice)
{
    ProviderContainer &c = ref().container();
    QPointer<ProviderContainer> guard(&c);
    // All dependencies are read before the first suspension, so later steps do not return to the
    // container.
    const auto store = c.read(globalParamStoreProvider);
    const AttributionSwitch attribution = c.read(attributionSwitchProvider);
    const ApplyMeasurementConsent apply = c.read(applyMeasurementConsentProvider);
    const bool legacySupported = c.read(legacyLocalStorageSupportedProvider);
    const AnalyticsPtr analytics = c.read(analyticsProvider);

    if (choice.adMeasurement || choice.adPersonalization) {
        auto asking = c.readFuture(trackingAllowedProvider);
        bool allowed = false;
        try {
            // A failing future leaves allowed false, the same as a refusal.
            allowed = co_await std::move(asking);
        } catch (...) {
        }
        // The container may be destroyed while the answer is awaited; then nothing is published,
        // stored or applied.
        if (!guard)
            co_return;
        if (!allowed)
            choice = choice.copyWith(std::nullopt, false, false, Clock::instance().now());
    }
    // The launch gate opens now, before the slower steps.
    setState(choice);

    try {
        const PrivacyChoiceKeys keys(*store);
        co_await keys.setPrivacyChoice(choice);
    } catch (...) {
        // A storage failure is only logged: the choice stays in state and the remaining steps
        // still run.
        logWarn(QStringLiteral("privacy"), QStringLiteral("choice not saved: ") + describeError(std::current_exception()).text);
    }
    co_await apply(choice);
    co_await LegacyLocalStorageRecovery::sendReport(store, choice, legacySupported, analytics);
    // Attribution follows ad measurement of the final choice, so a refused authorisation stops it.
    if (choice.adMeasurement) {
        co_await attribution.start();
    } else {
        attribution.stop();
    }
}

} // namespace tolva
