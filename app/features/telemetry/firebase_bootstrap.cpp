/*
 * Starts the crash-and-event services in numbered steps and applies analytics consent to the
 * EventRecorder. Process-wide globals hold the readiness flag and a test hook that can make any
 * step fail.
 */
#include "features/telemetry/firebase_bootstrap.h"

#include "features/telemetry/event_recorder.h"
#include "features/telemetry/firebase_analytics_backend.h"
#include "core/crash_reporter.h"
#include "core/log.h"

namespace tolva {

namespace {
bool g_firebaseReady = false;
std::function<void(int)> g_fault;

// Calls the test hook with the step number when one is set; a hook that throws stops initFirebase
// at that step.
void step(int n)
{
    if (g_fault)
        g_fault(n);
}
} // namespace

bool firebaseReady()
{
    return g_firebaseReady;
}

QCoro::Task<AnalyticsPtr> initFirebase(std::optional<PrivacyChoice> choice)
{
    try {
        step(1); // the services of the default application
        step(2); // crash collection: always on, not tied to consent
        // Set before consent is applied, because applyAnalyticsConsent does nothing while the flag
        // is false; a throw at step 3 or later leaves it true.
        g_firebaseReady = true;
        step(3);
        co_await applyAnalyticsConsent(choice);
        step(4);
        CrashReporter::setInstance(std::make_shared<LocalCrashRecorder>());
        step(5);
        co_return std::make_shared<FirebaseAnalyticsBackend>();
    } catch (...) {
        logError(QStringLiteral("firebase"), QStringLiteral("Init Firebase échouée — observabilité désactivée"),
                 std::current_exception());
    }
    // Reached only after a caught throw: an empty AnalyticsPtr tells the caller that no backend
    // started.
    co_return AnalyticsPtr();
}

QCoro::Task<void> applyAnalyticsConsent(std::optional<PrivacyChoice> choice)
{
    if (!g_firebaseReady)
        co_return;
    try {
        auto &service = EventRecorder::instance();
        const bool statistics = choice && choice->statistics;
        const bool measurement = choice && choice->adMeasurement;
        const bool personalization = choice && choice->adPersonalization;
        // No choice counts as refusing all three. By the field order of AnalyticsConsent, ad
        // measurement feeds both ad storage and ad user data.
        service.setConsent({statistics, measurement, measurement, personalization});
        service.setCollectionEnabled(statistics);
    } catch (const std::exception &) {
        logError(QStringLiteral("firebase"), QStringLiteral("Consentement analytics non appliqué"),
                 std::current_exception());
    }
}

void setFirebaseInitFault(std::function<void(int)> fault)
{
    g_fault = std::move(fault);
}

void resetFirebaseForTests()
{
    g_firebaseReady = false;
    g_fault = nullptr;
    CrashReporter::setInstance(nullptr);
    EventRecorder::instance().reset();
}

} // namespace tolva
