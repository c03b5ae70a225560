// The analytics interface, its two local backends, the composite and the start of product
// analytics with the learner's consent.

#include "core/analytics/analytics.h"
#include "features/legacy_import/legacy_migration_report.h"
#include "features/telemetry/composite_analytics_backend.h"
#include "features/telemetry/event_recorder.h"
#include "features/telemetry/firebase_analytics_backend.h"
#include "features/telemetry/posthog_analytics_backend.h"
#include "features/telemetry/posthog_init.h"
#include "features/telemetry/posthog_recorder.h"
#include "features/product/app_config.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/errors.h"
#include "features/telemetry/firebase_bootstrap.h"
#include "core/log.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;
using json = nlohmann::ordered_json;

namespace {

PrivacyChoice choice(bool statistics)
{
    return PrivacyChoice{statistics, false, false, QDateTime::fromString(QStringLiteral("2026-12-01T10:00:00"), Qt::ISODate)};
}

// Each test starts from a fresh process state: no backend, no service set up.
class AnalyticsStart : public ::testing::Test {
protected:
    // Reset before and after each test, because both recorders are process-wide singletons and
    // would otherwise carry events, identities and faults from one test into the next.
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }
    // Clears both services and the uncaught-error hook; tests that loop over cases or restart
    // mid-test call it directly as well.
    static void resetAll()
    {
        resetFirebaseForTests();
        resetPostHogForTests();
        setUncaughtErrorHook(nullptr);
    }
    // Both services collecting; the composite is what the start gives.
    void startBoth() { analytics = start(choice(true)); }
    // Firebase is started first and its result is handed to initPostHog, which returns a composite
    // holding both backends, or the installed one unchanged when the PostHog setup fails.
    static AnalyticsPtr start(std::optional<PrivacyChoice> c) { return test::await(initPostHog(c, test::await(initFirebase(c)))); }
    // Records what the Firebase side received, including dropped calls and screen views.
    EventRecorder &firebase() { return EventRecorder::instance(); }
    // Records what PostHog received: events, screens, identifications, super-properties and the
    // setup state.
    PostHogRecorder &posthog() { return PostHogRecorder::instance(); }
    // Dereferences the started backend, so it is only valid after startBoth or an assignment to
    // analytics.
    Analytics &events() { return *analytics; }

    AnalyticsPtr analytics;
};

} // namespace

TEST_F(AnalyticsStart, EveryEventReachesBothServicesWithItsNameAndProperties)
{
    startBoth();
    // Each case pairs one Analytics call with the property map each service should get; the cases
    // show PostHog keeping JSON booleans while Firebase gets "true"/"false" strings, and numbers
    // staying numbers in both.
    struct Case {
        const char *name;
        std::function<void(Analytics &)> call;
        json posthog;
        json firebase; // null: same as posthog
    };
    // A 150-character body; the expected body_start holds only the first 100 characters, so both
    // services receive the text cut to 100.
    const QString longBody(150, QLatin1Char('x'));
    // Report with local storage recovered, one attempt and only the account recovered; PostHog
    // gets toParameters() as is, while Firebase gets the same keys with booleans as strings.
    LegacyMigrationReport report;
    report.localStorage = LegacyLocalStorageResult::recovered;
    report.attempts = 1;
    report.recovered = {LegacyRecoveredItem::account};
    // Optional arguments given as nullopt drop their key, e.g. no days_since_install or card_id,
    // except the suppression reason, which becomes "none"; lists are joined with commas.
    const std::vector<Case> cases{
        {"home_viewed", [](Analytics &a) { a.logHomeViewed(QStringLiteral("reviewsDue")); },
         {{"state", "reviewsDue"}}, nullptr},
        {"home_primary_cta_tapped", [](Analytics &a) { a.logHomePrimaryCtaTapped(QStringLiteral("firstLaunch")); },
         {{"state", "firstLaunch"}}, nullptr},
        {"home_secondary_tapped", [](Analytics &a) { a.logHomeSecondaryTapped(QStringLiteral("themes")); },
         {{"target", "themes"}}, nullptr},
        {"home_time_to_first_card", [](Analytics &a) { a.logHomeTimeToFirstCard(QStringLiteral("backlog"), 59); },
         {{"state", "backlog"}, {"seconds", 59}}, nullptr},
        {"learn_session_started", [](Analytics &a) { a.logLearnSessionStarted(QStringLiteral("review")); },
         {{"mode", "review"}}, nullptr},
        {"learn_session_completed", [](Analytics &a) { a.logLearnSessionCompleted(QStringLiteral("learn"), 12); },
         {{"mode", "learn"}, {"known_cards", 12}}, nullptr},
        {"review_prompt_eligible", [](Analytics &a) { a.logReviewPromptEligible(std::nullopt, 0, 40, 9); },
         {{"trigger", "session_end"}, {"suppressed_by", "none"}, {"request_count", 0}, {"mature_cards", 40},
          {"days_since_install", 9}},
         nullptr},
        {"review_prompt_eligible",
         [](Analytics &a) { a.logReviewPromptEligible(QStringLiteral("offline"), 2, 5, std::nullopt); },
         {{"trigger", "session_end"}, {"suppressed_by", "offline"}, {"request_count", 2}, {"mature_cards", 5}},
         nullptr},
        {"review_prompt_requested", [](Analytics &a) { a.logReviewPromptRequested(1, 40, std::nullopt); },
         {{"trigger", "session_end"}, {"request_count", 1}, {"mature_cards", 40}}, nullptr},
        {"review_store_link_tapped", [](Analytics &a) { a.logReviewStoreLinkTapped(QStringLiteral("card"), 1646875); },
         {{"source", "card"}, {"card_id", 1646875}}, nullptr},
        {"review_store_link_tapped",
         [](Analytics &a) { a.logReviewStoreLinkTapped(QStringLiteral("about"), std::nullopt); },
         {{"source", "about"}}, nullptr},
        {"error_shown", [](Analytics &a) { a.logErrorShown(QStringLiteral("/learn"), QStringLiteral("TimeoutError")); },
         {{"screen", "/learn"}, {"error_type", "TimeoutError"}}, nullptr},
        {"search_performed", [](Analytics &a) { a.logSearchPerformed(false, 0); },
         {{"has_results", false}, {"results_count", 0}}, {{"has_results", "false"}, {"results_count", 0}}},
        {"external_lookup_clicked",
         [](Analytics &a) {
             a.logExternalLookupClicked(QStringLiteral("wiktionary"), QStringLiteral("en"), QStringLiteral("fr"), true);
         },
         {{"provider", "wiktionary"}, {"target_lang", "en"}, {"ui_lang", "fr"}, {"has_results", true}},
         {{"provider", "wiktionary"}, {"target_lang", "en"}, {"ui_lang", "fr"}, {"has_results", "true"}}},
        {"card_created", [](Analytics &a) { a.logCardCreated(); }, json::object(), nullptr},
        {"onboarding_step", [](Analytics &a) { a.logOnboardingStep(3); }, {{"step", 3}}, nullptr},
        {"objective_selected", [](Analytics &a) { a.logObjectiveSelected(QStringLiteral("travel")); },
         {{"objective", "travel"}}, nullptr},
        {"account_created", [](Analytics &a) { a.logAccountCreated(); }, json::object(), nullptr},
        {"login_courses_fetch_failed",
         [&](Analytics &a) {
             a.logLoginCoursesFetchFailed(QStringLiteral("http"), true, QStringLiteral("email"), 503, longBody);
         },
         {{"cause", "http"}, {"fresh_install", true}, {"auth_method", "email"}, {"status_code", 503},
          {"body_start", std::string(100, 'x')}},
         {{"cause", "http"}, {"fresh_install", "true"}, {"auth_method", "email"}, {"status_code", 503},
          {"body_start", std::string(100, 'x')}}},
        {"login_courses_fetch_failed",
         [](Analytics &a) {
             a.logLoginCoursesFetchFailed(QStringLiteral("socket"), false, QStringLiteral("apple"), std::nullopt,
                                          std::nullopt);
         },
         {{"cause", "socket"}, {"fresh_install", false}, {"auth_method", "apple"}},
         {{"cause", "socket"}, {"fresh_install", "false"}, {"auth_method", "apple"}}},
        {"specialized_app_detected",
         [](Analytics &a) {
             a.logSpecializedAppDetected({QStringLiteral("varco"), QStringLiteral("medic")},
                                         {QStringLiteral("en"), QStringLiteral("fr")}, 2);
         },
         {{"type_versions", "varco,medic"}, {"targets", "en,fr"}, {"count", 2}}, nullptr},
        {"notification_optin", [](Analytics &a) { a.logNotificationOptIn(true); }, {{"enabled", true}},
         {{"enabled", "true"}}},
        {"legacy_migration", [&](Analytics &a) { a.logLegacyMigration(report); }, report.toParameters(),
         {{"local_storage", "recovered"}, {"attempts", 1}, {"account", "true"}, {"learned_language", "false"},
          {"ui_language", "false"}, {"text_size", "false"}, {"onboarding_done", "false"}, {"mp3_speed", "false"},
          {"tolvadb_imported", "false"}, {"tolvadb_outcome", "none"}, {"tolvadb_rows_skipped", 0}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the PostHog count is read, and Firebase is held to the same before + 1, so each
        // call must add exactly one event to each service.
        const auto before = posthog().events().size();
        c.call(events());
        ASSERT_EQ(posthog().events().size(), before + 1);
        ASSERT_EQ(firebase().events().size(), before + 1);
        EXPECT_EQ(posthog().events().back().event, QString::fromLatin1(c.name));
        // Comparing dumps of ordered JSON checks the key order as well as the values.
        EXPECT_EQ(posthog().events().back().properties.dump(), c.posthog.dump());
        EXPECT_EQ(firebase().events().back().name, QString::fromLatin1(c.name));
        // A null Firebase expectation falls back to the PostHog map.
        EXPECT_EQ(firebase().events().back().params.dump(), (c.firebase.is_null() ? c.posthog : c.firebase).dump());
    }

    // Screen views go to their own lists on both sides, not to the event lists.
    events().logScreenView(QStringLiteral("/stack"));
    EXPECT_EQ(posthog().screens(), QStringList{QStringLiteral("/stack")});
    EXPECT_EQ(firebase().screenViews(), QStringList{QStringLiteral("/stack")});
}

TEST_F(AnalyticsStart, BeforeProductAnalyticsStartsOnlyTheInstalledBackendHearsCalls)
{
    // With no override the container's provider gives a backend that records nothing, so the
    // Firebase recorder stays empty.
    ProviderContainer container; // nothing given: the do-nothing back-end
    container.read(analyticsProvider)->logCardCreated();
    EXPECT_TRUE(firebase().events().empty());

    // With only Firebase started, the event reaches Firebase once, while cohort and identity reach
    // nothing: PostHog has no events, no drops, no identifications and nothing registered.
    const AnalyticsPtr started = test::await(initFirebase(choice(true)));
    ASSERT_NE(started, nullptr);
    started->logCardCreated();
    started->setCohort(QStringLiteral("early_access_2026_09"));
    started->identifyUser(QStringLiteral("u1"));
    EXPECT_EQ(firebase().events().size(), 1u);
    EXPECT_EQ(posthog().droppedCount(), 0);
    EXPECT_TRUE(posthog().events().empty());
    EXPECT_TRUE(posthog().identifications().empty());
    EXPECT_TRUE(PostHogAnalyticsBackend::registered().empty());

    // Adding PostHog wraps the installed backend: Firebase first, the PostHog singleton second.
    analytics = test::await(initPostHog(choice(true), started));
    auto *composite = dynamic_cast<CompositeAnalyticsBackend *>(analytics.get());
    ASSERT_NE(composite, nullptr);
    ASSERT_EQ(composite->backends().size(), 2u);
    EXPECT_NE(dynamic_cast<FirebaseAnalyticsBackend *>(composite->backends()[0].get()), nullptr);
    EXPECT_EQ(composite->backends()[1], PostHogAnalyticsBackend::instance());
}

TEST_F(AnalyticsStart, ProductAnalyticsStartsOptedOutWithoutStatisticsConsent)
{
    struct Case {
        const char *name;
        std::optional<PrivacyChoice> choice;
        bool enabled;
    };
    // Only an explicit statistics consent enables the service; no stored choice counts as a
    // refusal.
    const std::vector<Case> cases{
        {"no stored choice", std::nullopt, false},
        {"statistics refused", choice(false), false},
        {"statistics allowed", choice(true), true},
    };
    // The product-analytics key from the default config, checked below never to appear in any log
    // message or error text.
    const QString key = AppConfig{}.productAnalyticsKey;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts from nothing, since the services are singletons.
        resetAll();
        LogCapture log;
        analytics = start(c.choice);
        // The service is set up in every case; without consent it simply starts opted out.
        EXPECT_TRUE(postHogReady());
        EXPECT_TRUE(posthog().isSetUp());
        EXPECT_EQ(posthog().startedOptedOut(), !c.enabled);
        EXPECT_EQ(posthog().host(), kPostHogHost);
        EXPECT_EQ(posthog().isEnabled(), c.enabled);

        // Events are still passed on; a disabled service drops them.
        events().logCardCreated();
        events().logScreenView(QStringLiteral("/home"));
        EXPECT_EQ(posthog().events().size(), c.enabled ? 1u : 0u);
        // Both calls, the event and the screen view, are dropped without consent, on the PostHog
        // side and on the Firebase side alike.
        EXPECT_EQ(posthog().droppedCount(), c.enabled ? 0 : 2);
        EXPECT_EQ(firebase().droppedCount(), c.enabled ? 0 : 2);
        for (const auto &r : log.records())
            EXPECT_FALSE(r.message.contains(key) || r.errorText.contains(key));
    }
}

TEST_F(AnalyticsStart, ConsentSwitchesTheServiceOnlyOnceItIsReady)
{
    // Applying consent before the service is set up neither sets it up nor enables it.
    test::await(applyPostHogConsent(choice(true)));
    EXPECT_FALSE(posthog().isSetUp());
    EXPECT_FALSE(posthog().isEnabled());

    startBoth();
    test::await(applyPostHogConsent(choice(false)));
    EXPECT_FALSE(posthog().isEnabled());
    test::await(applyPostHogConsent(choice(true)));
    EXPECT_TRUE(posthog().isEnabled());
    // No stored choice disables it, the same as a refusal.
    test::await(applyPostHogConsent(std::nullopt));
    EXPECT_FALSE(posthog().isEnabled());
    // Consent changes only switch the service; the started composite stays in place.
    EXPECT_NE(dynamic_cast<CompositeAnalyticsBackend *>(analytics.get()), nullptr);
}

TEST_F(AnalyticsStart, AFailedStartLeavesTheInstalledBackendAlone)
{
    const AnalyticsPtr installed = test::await(initFirebase(choice(true)));
    ASSERT_NE(installed, nullptr);
    LogCapture log;
    // The fault hook throws on the service's "setup" call, making the PostHog start fail.
    posthog().setFault([](const QString &call) {
        if (call == QStringLiteral("setup"))
            throw PlatformError(QStringLiteral("channel-error"), QStringLiteral("setup"));
    });
    // The failed start hands back the very same installed backend pointer.
    EXPECT_EQ(test::await(initPostHog(choice(true), installed)), installed);
    EXPECT_FALSE(postHogReady());
    // Exactly one error line is tagged posthog, and the platform error's text goes with it.
    const auto lines = log.withTag(QStringLiteral("posthog"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[0].message, QStringLiteral("Init PostHog échouée — backend(s) déjà en place inchangé(s)"));
    EXPECT_TRUE(lines[0].errorText.contains(QStringLiteral("channel-error"))) << "the error goes with the line";
}

TEST_F(AnalyticsStart, AConsentFailureIsLoggedAndTheStartGoesOn)
{
    // No stored choice, so starting PostHog tries to disable collection, which the fault below
    // makes throw.
    const AnalyticsPtr installed = test::await(initFirebase(std::nullopt));
    LogCapture log;
    posthog().setFault([](const QString &call) {
        if (call == QStringLiteral("disable"))
            throw std::runtime_error("service gone");
    });
    // The disable failure is logged as a consent failure while the start still completes with a
    // composite.
    analytics = test::await(initPostHog(std::nullopt, installed));
    EXPECT_TRUE(log.contains(QStringLiteral("posthog"), QStringLiteral("Consentement statistiques non appliqué")));
    EXPECT_FALSE(log.contains(QStringLiteral("posthog"),
                              QStringLiteral("Init PostHog échouée — backend(s) déjà en place inchangé(s)")));
    EXPECT_NE(dynamic_cast<CompositeAnalyticsBackend *>(analytics.get()), nullptr);
}

TEST_F(AnalyticsStart, UserPropertiesGoToEachServiceInItsOwnForm)
{
    startBoth();
    AnalyticsUserProperties props;
    props.appLocale = QStringLiteral("fr");
    props.currentLevel = 3;
    props.typeVersion = QStringLiteral("normal");
    props.targetLanguage = QStringLiteral("en");
    props.nbCardsKnown = 120;
    // The same properties reach both services through the composite.
    test::await(events().setUserProperties(props));

    // Firebase gets every value as a string and gains flavor; PostHog keeps the numbers and also
    // gains build_name, both of which come from the app itself, not from props.
    EXPECT_EQ(firebase().userProperties().dump(),
              json({{"app_locale", "fr"}, {"target_language", "en"}, {"flavor", "prod"}, {"type_version", "normal"},
                    {"current_level", "3"}, {"nb_cards_known", "120"}})
                  .dump());
    EXPECT_EQ(posthog().superProperties().dump(),
              json({{"app_locale", "fr"}, {"target_language", "en"}, {"flavor", "prod"}, {"type_version", "normal"},
                    {"current_level", 3}, {"nb_cards_known", 120}, {"build_name", "12.1.1"}})
                  .dump());

    // Level and known cards are left out when unknown.
    resetAll();
    startBoth();
    props.currentLevel.reset();
    props.nbCardsKnown.reset();
    test::await(events().setUserProperties(props));
    EXPECT_FALSE(firebase().userProperties().contains("current_level"));
    EXPECT_FALSE(firebase().userProperties().contains("nb_cards_known"));
    EXPECT_FALSE(posthog().superProperties().contains("current_level"));
    // build_name is added even when the optional fields are unset.
    EXPECT_TRUE(posthog().superProperties().contains("build_name"));
}

TEST_F(AnalyticsStart, IdentityAndCohortFollowTheProductAnalyticsRules)
{
    startBoth();
    auto &a = events();

    // An empty cohort registers nothing, and identification then carries no cohort.
    a.setCohort(QString());
    a.identifyUser(QString());
    a.identifyUser(QStringLiteral("u1"));
    a.identifyUser(QStringLiteral("u1"));
    ASSERT_EQ(posthog().identifications().size(), 1u);
    EXPECT_EQ(posthog().identifications()[0].distinctId, QStringLiteral("u1"));
    EXPECT_EQ(posthog().identifications()[0].userProperties, json::object());
    EXPECT_FALSE(posthog().superProperties().contains("cohort"));

    // Once a cohort is registered, the next identification carries it as a user property.
    a.setCohort(QStringLiteral("early_access_2026_09"));
    a.identifyUser(QStringLiteral("u2"));
    ASSERT_EQ(posthog().identifications().size(), 2u);
    EXPECT_EQ(posthog().identifications()[1].userProperties, json({{"cohort", "early_access_2026_09"}}));
    EXPECT_TRUE(firebase().userProperties().empty()) << "identity and cohort belong to product analytics";

    // A sign-out keeps the super-properties and lets the same user be identified again.
    AnalyticsUserProperties props;
    props.appLocale = QStringLiteral("de");
    props.targetLanguage = QStringLiteral("en");
    test::await(a.setUserProperties(props));
    // Snapshot taken before the sign-out, to show that resetUser leaves the super-properties
    // untouched.
    const json before = posthog().superProperties();
    a.resetUser();
    EXPECT_EQ(posthog().resetCount(), 1);
    EXPECT_TRUE(posthog().distinctId().isEmpty());
    EXPECT_EQ(posthog().superProperties().dump(), before.dump());
    // Cohort was registered before the user properties, so it stays the first key in the ordered
    // map.
    EXPECT_EQ(posthog().superProperties().begin().key(), "cohort");
    // After the reset, u2 is identified again, whereas a repeated u1 earlier was not.
    a.identifyUser(QStringLiteral("u2"));
    EXPECT_EQ(posthog().identifications().size(), 3u);
}

namespace {

// A backend that records the calls it gets and can fail them.
class FakeBackend : public Analytics {
public:
    // The call list is only pointed to, so it must outlive the backend; fail makes both overridden
    // calls throw after recording.
    explicit FakeBackend(QString name, QStringList *calls, bool fail = false)
        : _name(std::move(name))
        , _calls(calls)
        , _fail(fail)
    {
    }
    // The call is recorded before the throw, so a failing backend still shows up in the list.
    void logCardCreated() override
    {
        _calls->append(_name + QStringLiteral(":card"));
        if (_fail)
            throw StateError(QStringLiteral("backend down"));
    }
    // The failing backend ends after 10 ms and the other after 30, so the first failure comes
    // before the second backend is done.
    QCoro::Task<void> setUserProperties(AnalyticsUserProperties) override
    {
        _calls->append(_name + QStringLiteral(":props start"));
        co_await delay(_fail ? 10 : 30);
        _calls->append(_name + QStringLiteral(":props end"));
        if (_fail)
            throw StateError(QStringLiteral("props refused"));
    }

private:
    QString _name;
    QStringList *_calls;
    bool _fail;
};

} // namespace

TEST(CompositeAnalytics, AFailingBackendNeitherStopsTheOthersNorReachesTheCaller)
{
    QStringList calls;
    std::vector<std::exception_ptr> uncaught;
    // Collects the errors the composite catches instead of letting them reach the caller.
    setUncaughtErrorHook([&](std::exception_ptr e) { uncaught.push_back(e); });
    CompositeAnalyticsBackend composite({std::make_shared<FakeBackend>(QStringLiteral("a"), &calls, true),
                                         std::make_shared<FakeBackend>(QStringLiteral("b"), &calls)});
    // Backend a throws, yet b is still called, and a's error goes to the hook exactly once.
    EXPECT_NO_THROW(composite.logCardCreated());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("a:card"), QStringLiteral("b:card")}));
    EXPECT_EQ(uncaught.size(), 1u);

    // User properties: both start at once; the result waits for both and carries the failure.
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    calls.clear();
    bool done = false;
    std::exception_ptr error;
    // Catches what the composite rethrows and marks completion, so the test can check both after
    // the fact.
    auto run = [](CompositeAnalyticsBackend &c, bool &done, std::exception_ptr &error) -> QCoro::Task<void> {
        try {
            co_await c.setUserProperties({});
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto task = run(composite, done, error);
    // Both backends have started before either has ended: the calls run side by side, not one
    // after the other.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("a:props start"), QStringLiteral("b:props start")}));
    // At 10 ms the failing backend has ended, but the composite keeps waiting for the other.
    timers->advance(10);
    test::processEvents();
    EXPECT_FALSE(done) << "the failure of the first does not end the wait";
    // At 30 ms the second backend ends and the wait completes.
    timers->advance(20);
    ASSERT_TRUE(test::processUntil([&] { return done; }));
    EXPECT_EQ(calls.last(), QStringLiteral("b:props end"));
    ASSERT_TRUE(error);
    // The error that surfaces is the StateError from the failing backend.
    EXPECT_THROW(std::rethrow_exception(error), StateError);
    // Puts back the global timers and hook, which this test set itself.
    Timers::setInstance(nullptr);
    setUncaughtErrorHook(nullptr);
}
