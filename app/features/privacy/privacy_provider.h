#pragma once

// The learner's consent choice, or none before the learner has chosen. The start-up sets it
// from the stored choice; `save` is the one way a choice changes: it asks for the tracking
// authorisation when an advertising purpose is asked, stores the choice, applies it to the
// analytics services, settles the pending report on the previous application's data and
// starts or stops install attribution.

#include "features/device_settings/privacy_choice.h"
#include "core/state/provider_container.h"
#include "core/widgets/app_lifecycle.h"

#include <functional>

namespace tolva {

class PrivacyNotifier : public Notifier<std::optional<PrivacyChoice>> {
public:
    std::optional<PrivacyChoice> build() override { return std::nullopt; }
    // The start-up's stored choice.
    void set(std::optional<PrivacyChoice> choice) { setState(std::move(choice)); }
    // Not guarded against a second call: the last to reach the state decides.
    QCoro::Task<void> save(PrivacyChoice choice);
};

extern const NotifierProvider<PrivacyNotifier> privacyProvider;

// The system's tracking authorisation. This platform has no such prompt: its layer answers
// "not authorised"; tests give another.
enum class TrackingStatus { notDetermined, restricted, denied, authorized };
using TrackingAuthorizer = std::function<QCoro::Task<TrackingStatus>()>;
extern const Provider<TrackingAuthorizer> trackingAuthorizerProvider;
// The life cycle the prompt waits on (the system refuses it while the application is not active).
extern const Provider<AppLifecycle *> trackingLifecycleProvider;
// Whether tracking is authorised; asked once the application is active. Failures read false.
extern const FutureProvider<bool> trackingAllowedProvider;

// The crash-and-event analytics service, then product analytics, each awaited.
using ApplyMeasurementConsent = std::function<QCoro::Task<void>(std::optional<PrivacyChoice>)>;
extern const Provider<ApplyMeasurementConsent> applyMeasurementConsentProvider;

// Install attribution as the consent drives it: `save` is the only place that starts or stops it
// for a choice. The shell installs the attribution service's (features/attribution, which sits
// above) as an override; without it nothing starts.
struct AttributionSwitch {
    std::function<QCoro::Task<void>()> start;
    std::function<void()> stop;
};
extern const Provider<AttributionSwitch> attributionSwitchProvider;

} // namespace tolva
