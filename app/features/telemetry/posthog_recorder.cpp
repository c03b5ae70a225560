/*
 * Implements the in-memory product-analytics recorder. setup, enable, disable and featureFlag each
 * run the test fault hook first, and the first three complete at once.
 */
#include "features/telemetry/posthog_recorder.h"

namespace tolva {

PostHogRecorder &PostHogRecorder::instance()
{
    static PostHogRecorder recorder;
    return recorder;
}

QCoro::Task<void> PostHogRecorder::setup(PostHogConfig config)
{
    // The hook runs before any field changes, so a failing setup leaves the recorder not set up.
    check(QStringLiteral("setup"));
    _config = std::move(config);
    _setUp = true;
    // The starting opt-in is the inverse of optOut, so optOut true starts disabled.
    _enabled = !_config.optOut;
    co_return;
}

QCoro::Task<void> PostHogRecorder::enable()
{
    check(QStringLiteral("enable"));
    _enabled = true;
    co_return;
}

QCoro::Task<void> PostHogRecorder::disable()
{
    check(QStringLiteral("disable"));
    _enabled = false;
    co_return;
}

void PostHogRecorder::capture(const QString &event, nlohmann::ordered_json properties)
{
    if (isEnabled())
        _events.push_back({event, std::move(properties)});
    else
        ++_dropped;
}

void PostHogRecorder::screen(const QString &screenName)
{
    if (isEnabled())
        _screens.append(screenName);
    else
        ++_dropped;
}

void PostHogRecorder::registerProperty(const QString &name, nlohmann::ordered_json value)
{
    _superProperties[name.toStdString()] = std::move(value);
}

void PostHogRecorder::identify(const QString &distinctId, nlohmann::ordered_json userProperties)
{
    _distinctId = distinctId;
    // Every call is appended, repeats included; skipping an unchanged id is done in
    // PostHogAnalyticsBackend::identifyUser.
    _identifications.push_back({distinctId, std::move(userProperties)});
}

void PostHogRecorder::reset()
{
    // Events, screens, the dropped count, the opt-in state and the identification history are left
    // untouched.
    _distinctId.clear();
    _superProperties = nlohmann::ordered_json::object();
    ++_resets;
}

QCoro::Task<FeatureFlagValue> PostHogRecorder::featureFlag(const QString &flag)
{
    check(QStringLiteral("featureFlag"));
    co_return co_await FeatureFlagSource::instance().value(flag);
}

} // namespace tolva
