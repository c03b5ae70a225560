/*
 * Turns each typed analytics call into one event name plus a JSON object of properties and passes
 * both to sendEvent, which the concrete backend implements. Properties use ordered_json, so keys
 * go out in the order they are written here. QString arguments become UTF-8 std::string through
 * the helper s. An optional argument becomes a key only when it holds a value, so a receiver sees
 * a missing key rather than null.
 */
#include "features/telemetry/event_analytics_backend.h"

#include "features/legacy_import/legacy_migration_report.h"

namespace tolva {

namespace {
using json = nlohmann::ordered_json;

// Converts to the UTF-8 std::string that the JSON values need; an empty QString gives an empty
// string.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Longest prefix of a failed response body, in UTF-16 code units, that logLoginCoursesFetchFailed
// puts in body_start.
constexpr int kBodyStartLength = 100;
} // namespace

void EventAnalyticsBackend::logHomeViewed(const QString &state)
{
    sendEvent(QStringLiteral("home_viewed"), {{"state", s(state)}});
}

void EventAnalyticsBackend::logHomePrimaryCtaTapped(const QString &state)
{
    sendEvent(QStringLiteral("home_primary_cta_tapped"), {{"state", s(state)}});
}

void EventAnalyticsBackend::logHomeSecondaryTapped(const QString &target)
{
    sendEvent(QStringLiteral("home_secondary_tapped"), {{"target", s(target)}});
}

void EventAnalyticsBackend::logHomeTimeToFirstCard(const QString &state, int seconds)
{
    sendEvent(QStringLiteral("home_time_to_first_card"), {{"state", s(state)}, {"seconds", seconds}});
}

void EventAnalyticsBackend::logLearnSessionStarted(const QString &mode)
{
    sendEvent(QStringLiteral("learn_session_started"), {{"mode", s(mode)}});
}

void EventAnalyticsBackend::logLearnSessionCompleted(const QString &mode, int knownCards)
{
    sendEvent(QStringLiteral("learn_session_completed"), {{"mode", s(mode)}, {"known_cards", knownCards}});
}

void EventAnalyticsBackend::logReviewPromptEligible(const std::optional<QString> &suppressedBy, int requestCount,
                                                    int matureCards, std::optional<int> daysSinceInstall)
{
    // Unlike the other optionals, a missing suppressedBy is sent as the text "none" rather than
    // left out, so suppressed_by is always present; trigger is fixed to session_end in both
    // review-prompt events.
    json p{{"trigger", "session_end"},
           {"suppressed_by", suppressedBy ? s(*suppressedBy) : std::string("none")},
           {"request_count", requestCount},
           {"mature_cards", matureCards}};
    // days_since_install is added only when known; with std::nullopt the event keeps just the four
    // keys above.
    if (daysSinceInstall)
        p["days_since_install"] = *daysSinceInstall;
    sendEvent(QStringLiteral("review_prompt_eligible"), std::move(p));
}

void EventAnalyticsBackend::logReviewPromptRequested(int requestCount, int matureCards,
                                                     std::optional<int> daysSinceInstall)
{
    json p{{"trigger", "session_end"}, {"request_count", requestCount}, {"mature_cards", matureCards}};
    if (daysSinceInstall)
        p["days_since_install"] = *daysSinceInstall;
    sendEvent(QStringLiteral("review_prompt_requested"), std::move(p));
}

void EventAnalyticsBackend::logReviewStoreLinkTapped(const QString &source, std::optional<int> cardId)
{
    json p{{"source", s(source)}};
    // card_id appears only when the tap came with a card; otherwise the event carries source
    // alone.
    if (cardId)
        p["card_id"] = *cardId;
    sendEvent(QStringLiteral("review_store_link_tapped"), std::move(p));
}

void EventAnalyticsBackend::logErrorShown(const QString &screen, const QString &errorType)
{
    sendEvent(QStringLiteral("error_shown"), {{"screen", s(screen)}, {"error_type", s(errorType)}});
}

void EventAnalyticsBackend::logSearchPerformed(bool hasResults, int resultsCount)
{
    sendEvent(QStringLiteral("search_performed"), {{"has_results", hasResults}, {"results_count", resultsCount}});
}

void EventAnalyticsBackend::logExternalLookupClicked(const QString &provider, const QString &targetLang,
                                                     const QString &uiLang, bool hasResults)
{
    sendEvent(QStringLiteral("external_lookup_clicked"), {{"provider", s(provider)},
                                                          {"target_lang", s(targetLang)},
                                                          {"ui_lang", s(uiLang)},
                                                          {"has_results", hasResults}});
}

void EventAnalyticsBackend::logCardCreated()
{
    // An empty object rather than a null json, so a backend that walks the properties sees zero
    // entries.
    sendEvent(QStringLiteral("card_created"), json::object());
}

void EventAnalyticsBackend::logOnboardingStep(int step)
{
    sendEvent(QStringLiteral("onboarding_step"), {{"step", step}});
}

void EventAnalyticsBackend::logObjectiveSelected(const QString &objective)
{
    sendEvent(QStringLiteral("objective_selected"), {{"objective", s(objective)}});
}

void EventAnalyticsBackend::logAccountCreated()
{
    sendEvent(QStringLiteral("account_created"), json::object());
}

void EventAnalyticsBackend::logLoginCoursesFetchFailed(const QString &cause, bool freshInstall,
                                                       const QString &authMethod, std::optional<int> statusCode,
                                                       const std::optional<QString> &body)
{
    // status_code is left out when there was no HTTP status, and body_start when the body is
    // absent or empty.
    json p{{"cause", s(cause)}, {"fresh_install", freshInstall}, {"auth_method", s(authMethod)}};
    if (statusCode)
        p["status_code"] = *statusCode;
    // left keeps at most kBodyStartLength units: a 250-character body is sent as its first 100
    // characters, and a 40-character body is sent whole.
    if (body && !body->isEmpty())
        p["body_start"] = s(body->left(kBodyStartLength));
    sendEvent(QStringLiteral("login_courses_fetch_failed"), std::move(p));
}

void EventAnalyticsBackend::logSpecializedAppDetected(const QStringList &typeVersions, const QStringList &targets,
                                                      int count)
{
    // Lists are flattened to comma-joined text: typeVersions {"a","b"} becomes "a,b", and an empty
    // list becomes an empty string.
    sendEvent(QStringLiteral("specialized_app_detected"), {{"type_versions", s(typeVersions.join(QLatin1Char(',')))},
                                                           {"targets", s(targets.join(QLatin1Char(',')))},
                                                           {"count", count}});
}

void EventAnalyticsBackend::logNotificationOptIn(bool enabled)
{
    sendEvent(QStringLiteral("notification_optin"), {{"enabled", enabled}});
}

void EventAnalyticsBackend::logLegacyMigration(const LegacyMigrationReport &report)
{
    // The report builds its own property object, so the keys of this event are set by
    // LegacyMigrationReport::toParameters and not here.
    sendEvent(QStringLiteral("legacy_migration"), report.toParameters());
}

} // namespace tolva
