// Cohort, home funnel, screen names from navigation, the report on the previous application's
// data, and the product-analytics flag reader.

#include "core/analytics/analytics.h"
#include "core/state/provider_scope.h"
#include "features/telemetry/analytics_navigator_observer.h"
#include "features/telemetry/cohort.h"
#include "features/telemetry/home_funnel.h"
#include "features/legacy_import/legacy_migration_report.h"
#include "features/telemetry/posthog_init.h"
#include "features/telemetry/posthog_recorder.h"
#include "features/telemetry/prototype_flags.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace tolva;
using json = nlohmann::ordered_json;

namespace {

// Sets TZ for its lifetime and, on destruction, restores the earlier value, or removes TZ if none
// was set.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *tz)
        : _had(qEnvironmentVariableIsSet("TZ"))
        , _old(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        // tzset makes the C library read the new TZ, so local-time conversions follow it.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (_had)
            qputenv("TZ", _old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool _had;
    QByteArray _old;
};

// Parses an ISO text with no offset, giving a local time under the current TZ.
QDateTime local(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace

TEST(Cohort, FirstRunsBeforeTheLocalCutOffDateBelongToTheCohort)
{
    // Paris time fixes where local midnight falls for the cut-off cases.
    ScopedTimeZone paris("Europe/Paris");
    struct Case {
        const char *name;
        std::optional<QDateTime> firstRun;
        const char *expected;
    };
    // Cut-off is local midnight starting 2026-10-07: 23:59:59 on the 6th is in the cohort,
    // midnight itself is not, and unknown first runs get an empty cohort.
    const std::vector<Case> cases{
        {"unknown first run", std::nullopt, ""},
        {"long before", local("2026-08-01T12:00:00"), "early_access_2026_09"},
        {"last minute before, local", local("2026-10-06T23:59:59"), "early_access_2026_09"},
        {"cut-off midnight", local("2026-10-07T00:00:00"), ""},
        // 22:30 UTC on the 6th is already the 7th in Paris.
        {"after midnight local, before in UTC", QDateTime(QDate(2026, 10, 6), QTime(22, 30), Qt::UTC), ""},
        {"after", local("2026-12-01T08:00:00"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveCohort(c.firstRun), QString::fromLatin1(c.expected));
    }
    // A cohort date that cannot be parsed gives no cohort, even for a first run years before.
    AppConfig broken;
    broken.cohortDate = QStringLiteral("soon");
    EXPECT_EQ(resolveCohort(local("2020-01-01T00:00:00"), broken), QString());
}

TEST(HomeFunnel, ReportsTheTimeToTheFirstCardOnlyAfterAnActionWithinThirtyMinutes)
{
    const QDateTime view = local("2026-12-01T10:00:00");
    struct Case {
        const char *name;
        bool acted;
        qint64 elapsedMs;
        std::optional<HomeFunnel::FirstCard> expected;
    };
    // Elapsed time is truncated to whole seconds (59.9 s gives 59); exactly 30 minutes still
    // counts (1800 s), while 31 minutes and a negative delay give nothing.
    const std::vector<Case> cases{
        {"tap then session at 59.9 s", true, 59'900, HomeFunnel::FirstCard{59, QStringLiteral("reviewsDue")}},
        {"no tap in between", false, 59'000, std::nullopt},
        {"exactly 30 minutes", true, 1'800'000, HomeFunnel::FirstCard{1800, QStringLiteral("reviewsDue")}},
        {"31 minutes", true, 31 * 60'000, std::nullopt},
        {"clock went back", true, -1'000, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HomeFunnel funnel;
        funnel.viewed(QStringLiteral("reviewsDue"), view);
        if (c.acted)
            funnel.acted();
        EXPECT_EQ(funnel.consumeFirstCard(view.addMSecs(c.elapsedMs)), c.expected);
        // Consumed: a second session start reports nothing.
        EXPECT_EQ(funnel.consumeFirstCard(view.addMSecs(c.elapsedMs)), std::nullopt);
    }

    // A tap without a recorded view counts for nothing; a new view forgets an earlier tap.
    HomeFunnel funnel;
    funnel.acted();
    funnel.viewed(QStringLiteral("backlog"), view);
    EXPECT_EQ(funnel.consumeFirstCard(view.addSecs(5)), std::nullopt);
    funnel.viewed(QStringLiteral("backlog"), view);
    funnel.acted();
    // A new view forgets the tap made after the earlier view, so nothing is reported.
    funnel.viewed(QStringLiteral("sessionDone"), view.addSecs(10));
    EXPECT_EQ(funnel.consumeFirstCard(view.addSecs(20)), std::nullopt);
}

TEST(HomeFunnel, OneFunnelPerContainer)
{
    ProviderContainer a;
    ProviderContainer b;
    const QDateTime view = local("2026-12-01T10:00:00");
    // Each container has its own funnel, so b sees neither a's view nor its tap.
    a.read(homeFunnelProvider)->viewed(QStringLiteral("backlog"), view);
    a.read(homeFunnelProvider)->acted();
    EXPECT_EQ(b.read(homeFunnelProvider)->consumeFirstCard(view.addSecs(3)), std::nullopt);
    EXPECT_EQ(a.read(homeFunnelProvider)->consumeFirstCard(view.addSecs(3)),
              (HomeFunnel::FirstCard{3, QStringLiteral("backlog")}));
}

namespace {
// Overrides only logScreenView, collecting the screen names it is given.
class ScreenRecorder : public Analytics {
public:
    void logScreenView(const QString &name) override { screens.append(name); }
    QStringList screens;
};
} // namespace

TEST(AnalyticsNavigatorObserver, ReportsThePageThatBecomesVisible)
{
    auto recorder = std::make_shared<ScreenRecorder>();
    // The observer holds no container: it reports to the mounted one's back-end.
    ProviderContainer container({analyticsProvider.overrideWithValue(AnalyticsPtr(recorder))});
    // The observer finds its backend through the current scope, so the container is made current
    // first and cleared at the end.
    ProviderScope::setCurrent(&container);
    AnalyticsNavigatorObserver observer;
    // Traced: on a push or a replace the first name is reported, and on a pop the second, the page
    // shown again; empty names are skipped, so the three calls with an empty visible page report
    // nothing.
    observer.didPush(QStringLiteral("/home"), QString());
    observer.didPush(QStringLiteral("/card"), QStringLiteral("/home"));
    observer.didPush(QString(), QStringLiteral("/card")); // a page without a name
    observer.didPop(QString(), QStringLiteral("/card"));
    observer.didPop(QStringLiteral("/card"), QStringLiteral("/home"));
    observer.didReplace(QStringLiteral("/stack"), QStringLiteral("/home"));
    observer.didReplace(QString(), QStringLiteral("/stack"));
    observer.didPush(QStringLiteral("/sheet"), QString());
    observer.didPop(QStringLiteral("/sheet"), QString()); // back to an unnamed page
    EXPECT_EQ(recorder->screens, (QStringList{QStringLiteral("/home"), QStringLiteral("/card"), QStringLiteral("/card"),
                                              QStringLiteral("/home"), QStringLiteral("/stack"),
                                              QStringLiteral("/sheet")}));
    ProviderScope::setCurrent(nullptr);
}

TEST(LegacyMigrationReport, ParametersInTheirOrderAndBack)
{
    LegacyMigrationReport report;
    report.localStorage = LegacyLocalStorageResult::recovered;
    report.attempts = 2;
    report.layout = QStringLiteral("webkit-localstorage");
    report.recovered = {LegacyRecoveredItem::mp3Speed, LegacyRecoveredItem::account, LegacyRecoveredItem::uiLanguage};
    report.authMethod = QStringLiteral("email");
    // withTolvaDb returns a new report: the original still shows tolvadb_imported false below.
    const auto withDb = report.withTolvaDb(true, QStringLiteral("en"), QStringLiteral("imported"), 4);

    // Recovered items become one boolean per item in a fixed order, whatever the set's order;
    // layout and auth_method appear because they are set.
    EXPECT_EQ(withDb.toParameters().dump(),
              json({{"local_storage", "recovered"},
                    {"attempts", 2},
                    {"layout", "webkit-localstorage"},
                    {"account", true},
                    {"learned_language", false},
                    {"ui_language", true},
                    {"text_size", false},
                    {"onboarding_done", false},
                    {"mp3_speed", true},
                    {"auth_method", "email"},
                    {"tolvadb_imported", true},
                    {"tolvadb_language", "en"},
                    {"tolvadb_outcome", "imported"},
                    {"tolvadb_rows_skipped", 4}})
                  .dump());
    EXPECT_EQ(report.toParameters().dump(),
              json({{"local_storage", "recovered"},
                    {"attempts", 2},
                    {"layout", "webkit-localstorage"},
                    {"account", true},
                    {"learned_language", false},
                    {"ui_language", true},
                    {"text_size", false},
                    {"onboarding_done", false},
                    {"mp3_speed", true},
                    {"auth_method", "email"},
                    {"tolvadb_imported", false},
                    {"tolvadb_outcome", "none"},
                    {"tolvadb_rows_skipped", 0}})
                  .dump());

    // Stored as JSON text and read back.
    for (const auto &r : {report, withDb, LegacyMigrationReport{}})
        EXPECT_EQ(LegacyMigrationReport::fromParameters(json::parse(r.toParameters().dump())), r);
}

TEST(LegacyMigrationReport, ReadingTakesOnlyWellTypedValues)
{
    // The smallest accepted map: a known result and an integer attempt count.
    const json base{{"local_storage", "unreadable"}, {"attempts", 3}};
    auto with = [&](const char *key, json value) {
        json m = base;
        m[key] = std::move(value);
        return m;
    };
    struct Rejected {
        const char *name;
        json raw;
    };
    // A non-map, a missing, textual or fractional attempt count, an unknown result and 4294967296
    // (2^32) are each rejected as a whole.
    for (const auto &c : std::vector<Rejected>{
             {"not a map", json::array({"local_storage", "absent"})},
             {"attempts as text", with("attempts", "2")},
             {"attempts as a real", with("attempts", 2.5)},
             {"attempts missing", json{{"local_storage", "absent"}}},
             {"unknown result", with("local_storage", "lost")},
             {"attempts too large", with("attempts", 4294967296LL)},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LegacyMigrationReport::fromParameters(c.raw), std::nullopt);
    }

    // Optional fields with the wrong type are skipped, not rejected: only text_size, a real
    // boolean, counts as recovered, outcome "none" reads as no outcome, and the textual row count
    // falls back to 0.
    json loose = base;
    loose["layout"] = 7;
    loose["account"] = "true";
    loose["text_size"] = true;
    loose["auth_method"] = nullptr;
    loose["tolvadb_imported"] = 1;
    loose["tolvadb_language"] = "fr";
    loose["tolvadb_outcome"] = "none";
    loose["tolvadb_rows_skipped"] = "12";
    const auto r = LegacyMigrationReport::fromParameters(loose);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->localStorage, LegacyLocalStorageResult::unreadable);
    EXPECT_EQ(r->attempts, 3);
    EXPECT_EQ(r->layout, std::nullopt);
    EXPECT_EQ(r->recovered, std::set<LegacyRecoveredItem>{LegacyRecoveredItem::textSize});
    EXPECT_EQ(r->authMethod, std::nullopt);
    EXPECT_FALSE(r->tolvaDbImported);
    EXPECT_EQ(r->tolvaDbLanguage, QStringLiteral("fr"));
    EXPECT_EQ(r->tolvaDbOutcome, std::nullopt);
    EXPECT_EQ(r->tolvaDbRowsSkipped, 0);
}

TEST(ProductAnalyticsFlags, TheHomePrototypeReadsItsFlagFromProductAnalytics)
{
    struct Case {
        const char *name;
        FeatureFlagValue value;
        bool serviceFails;
        bool expected;
    };
    // With no flag value the prototype is on; when the flag call fails it is off.
    const std::vector<Case> cases{
        {"no value", std::nullopt, false, true},
        {"false", json(false), false, false},
        {"true", json(true), false, true},
        {"the service fails", json(true), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the service and the flag source for each case, since both are singletons.
        resetPostHogForTests();
        FeatureFlagSource::instance().clear();
        if (c.value)
            FeatureFlagSource::instance().set(QStringLiteral("home-next-step"), c.value);
        if (c.serviceFails)
            PostHogRecorder::instance().setFault([](const QString &call) {
                if (call == QStringLiteral("featureFlag"))
                    throw std::runtime_error("flags unavailable");
            });
        ProviderContainer container;
        // The first read starts the load; processUntil then waits until it is no longer loading.
        container.read(homeNextStepPrototypeProvider);
        ASSERT_TRUE(test::processUntil([&] { return !container.read(homeNextStepPrototypeProvider).isLoading(); }));
        EXPECT_EQ(container.read(homeNextStepPrototypeProvider).value(), c.expected);
    }
    // Clears the shared flag source and service so later tests start empty.
    FeatureFlagSource::instance().clear();
    resetPostHogForTests();
}
