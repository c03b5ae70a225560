/*
 * Implements the product-analytics backend over PostHogRecorder. A function-local static State
 * holds what must outlast single calls: the super-properties, the last identified user and the
 * cohort. Every super-property passes through registerSuperProperty, which stores it in State
 * before handing it to the recorder. resetUser relies on that copy to register the
 * super-properties again after the recorder forgets them.
 */
#include "features/telemetry/posthog_analytics_backend.h"

#include "features/telemetry/posthog_recorder.h"
#include "features/product/app_config.h"

namespace tolva {

namespace {
struct State {
    // In the order of first registration; a later value replaces the earlier one in place.
    nlohmann::ordered_json registered = nlohmann::ordered_json::object();
    std::optional<QString> lastIdentified;
    QString cohort;
};

State &state()
{
    static State s;
    return s;
}
} // namespace

std::shared_ptr<PostHogAnalyticsBackend> PostHogAnalyticsBackend::instance()
{
    // Built on the first call and shared afterwards, so initPostHog always wraps the same object.
    static const auto backend = std::make_shared<PostHogAnalyticsBackend>();
    return backend;
}

void PostHogAnalyticsBackend::sendEvent(const QString &name, nlohmann::ordered_json properties)
{
    PostHogRecorder::instance().capture(name, std::move(properties));
}

void PostHogAnalyticsBackend::logScreenView(const QString &screenName)
{
    PostHogRecorder::instance().screen(screenName);
}

void PostHogAnalyticsBackend::registerSuperProperty(const QString &name, nlohmann::ordered_json value)
{
    state().registered[name.toStdString()] = value;
    PostHogRecorder::instance().registerProperty(name, std::move(value));
}

QCoro::Task<void> PostHogAnalyticsBackend::setUserProperties(AnalyticsUserProperties p)
{
    // Strings go out as JSON strings, while current_level and nb_cards_known stay numbers, unlike
    // the crash-and-event backend, which stores them as text.
    registerSuperProperty(QStringLiteral("app_locale"), p.appLocale.toStdString());
    registerSuperProperty(QStringLiteral("target_language"), p.targetLanguage.toStdString());
    registerSuperProperty(QStringLiteral("flavor"), p.environment.toStdString());
    registerSuperProperty(QStringLiteral("type_version"), p.typeVersion.toStdString());
    if (p.currentLevel)
        registerSuperProperty(QStringLiteral("current_level"), *p.currentLevel);
    if (p.nbCardsKnown)
        registerSuperProperty(QStringLiteral("nb_cards_known"), *p.nbCardsKnown);
    // build_name is registered on every call, read from a newly made AppConfig.
    registerSuperProperty(QStringLiteral("build_name"), AppConfig{}.version.toStdString());
    co_return;
}

void PostHogAnalyticsBackend::setCohort(const QString &cohort)
{
    state().cohort = cohort;
    // An empty cohort is kept in State but not registered, so a cohort registered earlier stays on
    // the recorder.
    if (!cohort.isEmpty())
        registerSuperProperty(QStringLiteral("cohort"), cohort.toStdString());
}

void PostHogAnalyticsBackend::identifyUser(const QString &userId)
{
    auto &s = state();
    // An empty id, or the same id as the last identification, is skipped, so repeated calls send
    // one identify.
    if (userId.isEmpty() || s.lastIdentified == userId)
        return;
    // Remembered before the call, so that an immediate second call is ignored.
    s.lastIdentified = userId;
    nlohmann::ordered_json userProperties = nlohmann::ordered_json::object();
    if (!s.cohort.isEmpty())
        userProperties["cohort"] = s.cohort.toStdString();
    PostHogRecorder::instance().identify(userId, std::move(userProperties));
}

void PostHogAnalyticsBackend::resetUser()
{
    state().lastIdentified.reset();
    auto &service = PostHogRecorder::instance();
    service.reset();
    // The recorder's reset drops its super-properties. Replaying State's copy in
    // first-registration order keeps them across a sign-out, and the cohort field stays as it was.
    for (const auto &[name, value] : state().registered.items())
        service.registerProperty(QString::fromStdString(name), value);
}

const nlohmann::ordered_json &PostHogAnalyticsBackend::registered()
{
    return state().registered;
}

QString PostHogAnalyticsBackend::cohort()
{
    return state().cohort;
}

void PostHogAnalyticsBackend::resetStateForTests()
{
    state() = State{};
}

} // namespace tolva
