// Every location of the route table, opened one after the other on each kind of course
// database a learner's device holds: one made at this start, one that was never synchronised
// (made before the synchronisation table existed, with an account on the device whose
// exchange is still running), one that was synchronised, and one just switched to. The
// application stays up, and each page shows its screen or the screen's error state.

#include "journeys/journey_app.h"

#include "core/routing/router.h"
#include "features/languages/language_providers.h"
#include "features/sync/sync_controller.h"
#include "navigation/route_table.h"
#include "support/qt_test_helpers.h"

#include <QQmlProperty>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

using tolva::journey::JourneyApp;

namespace {

// Four kinds of course database, each choosing different set-up steps in the test body. Fresh
// skips the windowless install, neverSynchronised drops the sync table and holds the server's
// exchange, synchronised waits for a finished exchange, and justSwitched switches to the published
// Spanish course after the start.
enum class CourseKind { fresh, neverSynchronised, synchronised, justSwitched };

// Pairs a printable name with its kind. The name feeds both PrintTo and the instantiation's name
// generator, so a case reads as, for example,
// CourseKinds/EveryRouteJourney.EveryLocationShowsItsScreenOrItsErrorState/fresh.
struct KindCase {
    const char *name;
    CourseKind kind;
};

// The same email and password go to the server's account and to the device's signed-in seed, so
// the device's sign-in matches an account the server knows.
const QString kEmail = QStringLiteral("lea.martin@example.com");
const QString kPassword = QStringLiteral("c0rrect horse");
// Course code used as the database name for every seed and query on the course database.
const QString kEnglish = QStringLiteral("en");

// A location for each pattern of the table: its parameters are ids of the shipped course. A
// route added to the table without one here fails the journey.
const std::map<QString, QString> &sampleLocations()
{
    // Built once, on the first call. Keys must equal RouteEntry::pattern exactly, because routes
    // are looked up by find. Values fill each parameter with a shipped id; some also add a query
    // string, such as word=hello for a new card and mode=review for /learn.
    static const std::map<QString, QString> samples = {
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("/stack"), QStringLiteral("/stack")},
        {QStringLiteral("/stack/steps"), QStringLiteral("/stack/steps")},
        {QStringLiteral("/explore"), QStringLiteral("/explore")},
        {QStringLiteral("/explore/search"), QStringLiteral("/explore/search")},
        {QStringLiteral("/explore/cat/:id"), QStringLiteral("/explore/cat/100")},
        {QStringLiteral("/explore/card/new"), QStringLiteral("/explore/card/new?word=hello")},
        {QStringLiteral("/explore/card/:id"), QStringLiteral("/explore/card/101001")},
        {QStringLiteral("/explore/card/:id/edit"), QStringLiteral("/explore/card/101001/edit")},
        {QStringLiteral("/progress"), QStringLiteral("/progress")},
        {QStringLiteral("/progress/graph"), QStringLiteral("/progress/graph")},
        {QStringLiteral("/progress/levels"), QStringLiteral("/progress/levels")},
        {QStringLiteral("/progress/categories"), QStringLiteral("/progress/categories")},
        {QStringLiteral("/progress/game-center"), QStringLiteral("/progress/game-center")},
        {QStringLiteral("/progress/bonus"), QStringLiteral("/progress/bonus")},
        {QStringLiteral("/progress/bonus/:id"), QStringLiteral("/progress/bonus/bonus_130100")},
        {QStringLiteral("/settings"), QStringLiteral("/settings")},
        {QStringLiteral("/settings/preferences"), QStringLiteral("/settings/preferences")},
        {QStringLiteral("/settings/about"), QStringLiteral("/settings/about")},
        {QStringLiteral("/settings/account"), QStringLiteral("/settings/account")},
        {QStringLiteral("/settings/certificate"), QStringLiteral("/settings/certificate")},
        {QStringLiteral("/settings/admin"), QStringLiteral("/settings/admin")},
        {QStringLiteral("/dialogs"), QStringLiteral("/dialogs")},
        {QStringLiteral("/dialogs/container/:id"), QStringLiteral("/dialogs/container/190000")},
        {QStringLiteral("/dialogs/:id/steps/:mode"), QStringLiteral("/dialogs/dialog_boulangerie/steps/audio")},
        {QStringLiteral("/dialogs/:id/play/:mode"), QStringLiteral("/dialogs/dialog_boulangerie/play/audio")},
        {QStringLiteral("/hands-free"), QStringLiteral("/hands-free")},
        {QStringLiteral("/privacy"), QStringLiteral("/privacy")},
        {QStringLiteral("/onboarding"), QStringLiteral("/onboarding")},
        {QStringLiteral("/objective"), QStringLiteral("/objective")},
        {QStringLiteral("/tolvachat"), QStringLiteral("/tolvachat")},
        {QStringLiteral("/academy-page"), QStringLiteral("/academy-page")},
        {QStringLiteral("/card/:id"), QStringLiteral("/card/101001")},
        {QStringLiteral("/card/:id/edit"), QStringLiteral("/card/101001/edit")},
        {QStringLiteral("/certificate"), QStringLiteral("/certificate")},
        {QStringLiteral("/learn"), QStringLiteral("/learn?mode=review")},
    };
    // Returns the same static map on every call, so the iterator from one call's find can be
    // compared with another call's end().
    return samples;
}

// The page in front shows a screen (its loader holds a visible item) or the screen's error state.
bool showsScreenOrErrorState(const JourneyApp &app)
{
    // The error state is checked first, so a route whose screen failed passes without its loader
    // being looked at.
    if (app.find(QStringLiteral("routeScreenError")))
        return true;
    QQuickItem *loader = app.find(QStringLiteral("routeScreen"));
    // With no loader yet, false keeps the caller's waitUntil polling.
    if (!loader)
        return false;
    // The loader's item is read through QQmlProperty. A null item, as while a screen still loads,
    // or a hidden one counts as not shown.
    auto *item = qvariant_cast<QQuickItem *>(QQmlProperty::read(loader, QStringLiteral("item")));
    return item && item->isVisible();
}

// Declared in KindCase's namespace so gtest finds it by argument-dependent lookup and prints the
// case name in failure messages instead of raw bytes.
void PrintTo(const KindCase &k, std::ostream *os)
{
    *os << k.name;
}

// Empty fixture, needed only so TEST_P can take a KindCase parameter.
class EveryRouteJourney : public ::testing::TestWithParam<KindCase> {};

} // namespace

TEST_P(EveryRouteJourney, EveryLocationShowsItsScreenOrItsErrorState)
{
    JourneyApp app;
    app.syncServer().addAccount(kEmail, kPassword, QStringLiteral("4242"));
    app.syncServer().setUserApps(kEmail, nlohmann::ordered_json::array(
                                             {{{"lng", "en"}, {"version", "12.1 (fr-en)"}, {"name", "tolva_en"}}}));
    // A published Spanish course with two cards gives the justSwitched case a course to switch to.
    app.publishCourse(QStringLiteral("es"), QStringLiteral("fr"),
                      {{QStringLiteral("hola"), QStringLiteral("bonjour")}, {QStringLiteral("gracias"), QStringLiteral("merci")}});
    app.seedReturningLearner();

    const CourseKind kind = GetParam().kind;
    // Every kind but fresh first installs without a window, then seeds six learnt cards and a
    // signed-in account. With 86400000 ms a day, the times are now minus 172800000 ms and now plus
    // 259200000 ms.
    if (kind != CourseKind::fresh) {
        app.installWithoutWindow();
        const qint64 now = app.clock().nowMs();
        app.seedLearntCards(kEnglish, 6, now - 2 * 86400000LL, now + 3 * 86400000LL);
        app.seedSignedInAccount(kEnglish, kEmail, kPassword);
    }
    if (kind == CourseKind::synchronised) {
        bool synchronised = false;
        // Runs the windowless application until the sync controller reports a summary or an error.
        // Before start-up the container can be null, so a default state is read, which keeps the
        // loop going.
        app.runWithoutWindowUntil([&] {
            tolva::ProviderContainer *c = app.container();
            const tolva::SyncControllerState state = c ? c->read(tolva::syncControllerProvider) : tolva::SyncControllerState();
            synchronised = state.summary.has_value();
            return synchronised || state.hasError();
        });
        ASSERT_TRUE(synchronised) << "the start-up did not synchronise";
        // A last_sync above 1 shows the exchange was written into the course database, not just
        // reported.
        ASSERT_GT(app.scalar(kEnglish, QStringLiteral("SELECT last_sync FROM sync_info")), 1);
    }
    if (kind == CourseKind::neverSynchronised) {
        // A file of a build that made the table only at the first exchange; the start-up's
        // exchange is held, so every screen opens while it runs.
        app.writeWhileStopped(kEnglish, QStringLiteral("DROP TABLE IF EXISTS sync_info"));
        // A held script keeps the start-up's exchange running, so every route below opens during
        // it. It is released near the end, before stop.
        tolva::test::LocalSyncServer::Script held;
        held.hold = true;
        app.syncServer().queue(held);
    }

    app.start();
    if (kind == CourseKind::justSwitched) {
        bool switched = false;
        std::exception_ptr failure;
        // The switch runs as a detached coroutine that nothing awaits, so any exception is caught
        // into failure. The done flag is set on both outcomes, so the wait ends as soon as the
        // switch finishes.
        tolva::startDetached([](tolva::ProviderContainer *c, bool *done, std::exception_ptr *error) -> QCoro::Task<void> {
            try {
                co_await c->readNotifier(tolva::languageSwitcherProvider).switchTo(tolva::Course(QStringLiteral("es")));
            } catch (...) {
                *error = std::current_exception();
            }
            *done = true;
        }(app.container(), &switched, &failure));
        ASSERT_TRUE(app.waitUntil([&] { return switched; }, 30000));
        ASSERT_FALSE(failure) << "the course switch failed";
    }

    // Extra data the router receives only for /academy-page: an address on the content store and a
    // title.
    const QVariantMap academyPage{{QStringLiteral("address"), app.contentStore().baseUrl() + QStringLiteral("/academy")},
                                  {QStringLiteral("title"), QStringLiteral("Academy")}};
    // Each table route in turn. SCOPED_TRACE tags every failure with its pattern, and a route with
    // no sample stops the test at once.
    for (const tolva::RouteEntry &route : tolva::allRoutes()) {
        SCOPED_TRACE(qPrintable(route.pattern));
        const auto sample = sampleLocations().find(route.pattern);
        ASSERT_NE(sample, sampleLocations().end()) << "no location for this route";
        const QString location = sample->second;
        const tolva::RouterPtr router = app.container()->read(tolva::routerProvider);
        router->go(location, location == QLatin1String("/academy-page") ? QVariant(academyPage) : QVariant());
        app.waitUntilStill();
        EXPECT_TRUE(app.waitUntil([&] { return showsScreenOrErrorState(app); })) << qPrintable(app.describeScreen());
        // What the screen reads lands meanwhile; the page still shows it.
        app.waitUntil([] { return false; }, 200);
        EXPECT_TRUE(showsScreenOrErrorState(app)) << qPrintable(app.describeScreen());
        // Stops at the first route that took the application down, instead of failing every later
        // route.
        ASSERT_TRUE(app.running());
    }

    if (kind == CourseKind::neverSynchronised)
        app.syncServer().release();
    app.stop();
}

INSTANTIATE_TEST_SUITE_P(CourseKinds, EveryRouteJourney,
                         ::testing::Values(KindCase{"fresh", CourseKind::fresh},
                                           KindCase{"neverSynchronised", CourseKind::neverSynchronised},
                                           KindCase{"synchronised", CourseKind::synchronised},
                                           KindCase{"justSwitched", CourseKind::justSwitched}),
                         [](const ::testing::TestParamInfo<KindCase> &info) { return std::string(info.param.name); });
