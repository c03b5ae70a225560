/*
 * Decides whether the home screen's "next step" prototype is on. FeatureFlagSource is a
 * process-wide map from flag name to value that answers without waiting. The reader provider asks
 * the analytics recorder for the "home-next-step" flag. The remote provider turns that answer into
 * a bool. HomeNextStepPrototype combines it with an administrator override that always answers
 * false.
 */
#include "features/telemetry/prototype_flags.h"

#include "features/telemetry/posthog_recorder.h"

namespace tolva {

bool prototypesAllowed = false;

FeatureFlagSource &FeatureFlagSource::instance()
{
    // A function-local static, so every caller of instance() shares one map, made on first use.
    static FeatureFlagSource source;
    return source;
}

QCoro::Task<FeatureFlagValue> FeatureFlagSource::value(const QString &flag) const
{
    auto it = _values.find(flag);
    // An unknown flag gives an empty FeatureFlagValue, the same as a flag stored with no value.
    co_return it == _values.end() ? FeatureFlagValue{} : it->second;
}

void FeatureFlagSource::set(const QString &flag, FeatureFlagValue value)
{
    // Replaces any earlier value of the same flag.
    _values[flag] = std::move(value);
}

const Provider<FeatureFlagReader> homeNextStepFlagReaderProvider(
    QStringLiteral("homeNextStepFlagReaderProvider"), [](Ref &) -> FeatureFlagReader {
        // Product analytics answers flags; the local service reads them from the local source.
        return [] { return PostHogRecorder::instance().featureFlag(QStringLiteral("home-next-step")); };
    });

// A flag the service does not know counts as on; only an explicit false turns it off.
const FutureProvider<bool> homeNextStepRemoteFlagProvider(
    QStringLiteral("homeNextStepRemoteFlagProvider"), [](Ref ref) -> QCoro::Task<bool> {
        const FeatureFlagReader reader = ref.read(homeNextStepFlagReaderProvider);
        try {
            const FeatureFlagValue value = co_await reader();
            // Tracing the cases: no value gives true; a JSON true gives true; a string or a number
            // gives true; only a JSON false gives false.
            co_return !(value && value->is_boolean() && !value->get<bool>());
        } catch (...) {
            // A reader that throws turns the prototype off, unlike an unknown flag, which turns it
            // on.
            co_return false;
        }
    });

namespace {
QCoro::Task<bool> adminSwitch()
{
    (void)prototypesAllowed;
    // Always off, so build() always takes the remote answer.
    co_return false;
}
} // namespace

QCoro::Task<bool> HomeNextStepPrototype::build()
{
    // Taken before the override is awaited, so the remote flag is requested whichever branch
    // returns.
    auto remote = ref().watchFuture(homeNextStepRemoteFlagProvider);
    const bool adminOn = co_await adminSwitch();
    if (adminOn)
        co_return true;
    co_return co_await std::move(remote);
}

const AsyncNotifierProvider<HomeNextStepPrototype> homeNextStepPrototypeProvider(
    QStringLiteral("homeNextStepPrototypeProvider"));

} // namespace tolva
