/*
 * Tests the bridge message parser, the stage timer behind load diagnostics, and the authenticated
 * web view model. The model tests run inside a provider container, with a fake clock, fake timers
 * and a recording link opener installed as process-wide instances. The address resolver is one the
 * test answers by hand, so each test decides exactly when time passes and when an address arrives.
 * SetUp installs every instance before building the model, and TearDown destroys the model before
 * removing them. The tests cover the 20 s watchdog, the attempt numbers that discard stale
 * callbacks, the origin check on bridge messages, the 7 s overlay and the cookie purge on a
 * language change.
 */
#include "features/product/app_config_providers.h"
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "features/device_settings/global_param_store.h"
#include "features/localization/app_locale.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_provider.h"
#include "features/web_platforms/authenticated_web_view.h"
#include "features/web_platforms/bridge_message.h"
#include "navigation/app_router.h"
#include "support/course_db.h"
#include "support/fake_platform_links.h"
#include "support/qt_test_helpers.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

// Each row pairs a raw page message with the action expected from it. For example, "page/123/?x=1"
// becomes a pushed "/card/123", while "page/12a" falls back to an unpushed "/". A trailing numeric
// segment after "explore/cat/45" becomes "?from=7", and a non-numeric one is dropped.
TEST(BridgeMessage, MessagesAndRoutes)
{
    struct Case {
        const char *message;
        std::optional<BridgeAction> action;
    };
    // Builds the expected in-app navigation; in this table only the "page/<digits>" routes carry
    // push = true.
    const auto go = [](const char *route, bool push) { return std::optional<BridgeAction>(NavigateInApp{QString::fromLatin1(route), push}); };
    const Case cases[] = {
        {R"({"eventType":"app","route":"https://a/x?appUrl=page/123"})", go("/card/123", true)},
        {R"({"eventType":"app","route":"?appUrl=page/123/?x=1"})", go("/card/123", true)},
        {R"({"eventType":"app","route":"?appUrl=page/12a"})", go("/", false)},
        {R"({"eventType":"app","route":"?appUrl=explore/cat/45"})", go("/explore/cat/45", false)},
        {R"({"eventType":"app","route":"?appUrl=explore/cat/45/7/"})", go("/explore/cat/45?from=7", false)},
        {R"({"eventType":"app","route":"?appUrl=explore/cat/45/x/"})", go("/explore/cat/45", false)},
        {R"({"eventType":"app","route":"?appUrl=explore/cat/&b=1"})", go("/", false)},
        {R"({"eventType":"app","route":"?appUrl=dialogs#top"})", go("/dialogs", false)},
        {R"({"eventType":"app","route":"https://a/x"})", go("/", false)},
        {R"({"eventType":"app","route":5})", go("/", false)},
        {R"({"eventType":"external","route":"https://x.example/a"})", OpenExternalLink{QStringLiteral("https://x.example/a")}},
        {R"({"eventType":"external","route":""})", std::nullopt},
        {R"({"eventType":"external"})", std::nullopt},
        {R"({"eventType":"normal"})", ShowLoading{}},
        {R"({"eventType":"domReady"})", HideLoading{}},
        {R"({"eventType":"askForMicPermission"})", RequestMicPermission{}},
        {R"({"eventType":"other"})", std::nullopt},
        {R"(["app"])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    // Streams the message itself, so a failing row names its input.
    for (const auto &c : cases)
        EXPECT_EQ(parseBridgeMessage(QString::fromLatin1(c.message)), c.action) << c.message;
}

// The fake clock is installed before the LoadStageClock is built, and the 3 ms spent before the
// first enter() are reported as "cookies". So the stage that is open at construction counts from
// construction time, and the open stage is shown as "(en cours)" with its elapsed 50 ms.
TEST(LoadStageClock, SummaryNamesEachStageWithItsTime)
{
    auto clock = std::make_shared<FakeClock>(1000);
    Clock::setInstance(clock);
    LoadStageClock stages;
    clock->advance(3);
    stages.enter(QStringLiteral("authorize"));
    clock->advance(120);
    stages.enter(QStringLiteral("page_load"));
    stages.started = true;
    stages.progress = 40;
    clock->advance(50);
    EXPECT_EQ(stages.summary(), QStringLiteral("cookies=3ms › authorize=120ms › page_load=(en cours) 50ms · started=true progress=40%"));
    // Removes the global fake clock so that later tests read real time.
    Clock::setInstance(nullptr);
}

namespace {

// Serves both as the only origin allowed to send bridge messages and as the base of the default
// resolver answer.
const QString webViewTestOrigin = QStringLiteral("https://academy.example");

// The model over a container with a fake clock and timers and a resolver the test answers.
class AuthenticatedWebViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the temporary directory, pointing the data home below would aim at an invalid
        // path.
        ASSERT_TRUE(dataHome.isValid());
        // Points the XDG data home at the temporary directory, so data written under the standard
        // data location goes to a directory deleted after the test.
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        Clock::setInstance(clock);
        Timers::setInstance(timers);
        links = std::make_shared<RecordingUrlOpener>();
        UrlOpener::setInstance(links);
        // French is the interface language that the cookie test expects in its first purge message
        // ("→ fr").
        container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("fr")));
        // Past the launch gate.
        container.readNotifier(privacyProvider).set(PrivacyChoice{});
        container.readNotifier(onboardingDoneProvider).set(true);
        // The model is created only after all instances and provider values are in place.
        model = std::make_unique<AuthenticatedWebViewModel>(nullptr, &container);
        model->setTitle(QStringLiteral("Academy"));
        model->setBridgeOrigin(QUrl(webViewTestOrigin));
    }
    void TearDown() override
    {
        // The model goes first, while the clock, timers and opener it may still touch are
        // installed.
        model.reset();
        UrlOpener::setInstance(nullptr);
        Timers::setInstance(nullptr);
        Clock::setInstance(nullptr);
    }

    // Each attempt waits for its own answer.
    void start()
    {
        // Every call of the resolver, from start() or from a retry, appends its own OneShot, so
        // answer() releases only the newest attempt.
        model->start([this]() -> QCoro::Task<QString> {
            OneShot<QString> answer;
            answers.push_back(answer);
            co_return co_await answer.wait();
        });
        // Lets the model run up to the point where it waits on the resolver.
        processEvents();
    }
    void advance(qint64 ms)
    {
        // Clock and timers move together, so timer deadlines and elapsed-time readings agree.
        clock->advance(ms);
        timers->advance(ms);
        processEvents();
    }
    void answer(const QString &address = webViewTestOrigin + QStringLiteral("/courses/"))
    {
        // Requires a pending attempt, meaning start() or a retry has already run. Two event rounds
        // let the released address pass through both awaiting coroutines before the test checks
        // the model.
        answers.back().set(address);
        processEvents();
        processEvents();
    }

    QTemporaryDir dataHome;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(0);
    // The timers fire according to the same fake clock that advance() moves.
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>(clock);
    std::shared_ptr<RecordingUrlOpener> links;
    CourseDb course;
    // Kept in memory so the cookie test can read the "webview_locale" entry the model writes.
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<GlobalParamStore> store = std::make_shared<GlobalParamStore>(keychain);
    // The router, the course database and the parameter store are overridden, so navigation and
    // stored values stay inside this test.
    ProviderContainer container{{appRouterOverride(), appDatabaseProvider.overrideWithValue(course.db), globalParamStoreProvider.overrideWithValue(store)}};
    std::unique_ptr<AuthenticatedWebViewModel> model;
    std::vector<OneShot<QString>> answers;
};

} // namespace

// The model must stay loading for 19 999 ms and fail at exactly 20 000 ms. The logged stage tells
// how far the load got: "authorize" while the address is pending, "page_load:no_start" after it
// arrived, and "page_load:started" once the page reported a start.
TEST_F(AuthenticatedWebViewTest, WatchdogFailsALoadThatNeverEndsAndNamesItsStage)
{
    struct Case {
        const char *name;
        bool resolved;
        bool started;
        const char *stage;
    };
    const Case cases[] = {
        {"address never resolved", false, false, "authorize"},
        {"page never started", true, false, "page_load:no_start"},
        {"page started, never finished", true, true, "page_load:started"},
    };
    for (const auto &c : cases) {
        // After the first case, start() runs on a model that the previous iteration just retried.
        start();
        if (c.resolved)
            answer();
        if (c.started)
            model->pageStarted(model->attempt());
        // Created after the setup steps, so that the watchdog line is looked for in this case's
        // log only.
        LogCapture log;
        advance(19999);
        EXPECT_TRUE(model->loading() && !model->failed()) << c.name;
        advance(1);
        EXPECT_TRUE(model->failed()) << c.name;
        EXPECT_FALSE(model->loading()) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("webview"), QStringLiteral("chargement sans réponse après 20s (Academy) — étape ") +
                                                           QString::fromLatin1(c.stage)))
            << c.name;
        // Clears the failure before the next case begins its attempt.
        model->retry();
    }
}

// Each attempt has a number, and callbacks carrying an older number must change nothing, not even
// stop the current watchdog.
TEST_F(AuthenticatedWebViewTest, ALoadedPageStopsTheWatchdogAndLateCallbacksOfAnEarlierAttemptAreIgnored)
{
    start();
    answer();
    ASSERT_EQ(model->url(), QUrl(webViewTestOrigin + QStringLiteral("/courses/")));
    const int first = model->attempt();
    // A page error for the current attempt fails the load at once.
    model->pageError(first, -3, QStringLiteral("aborted"));
    ASSERT_TRUE(model->failed());

    model->retry();
    ASSERT_TRUE(model->loading() && !model->failed());
    // A retry clears the address until the new resolver answers.
    ASSERT_EQ(model->url(), QUrl()) << "the view waits for the new address";
    // The first attempt's view finishes late: the retry's watchdog still runs.
    model->pageFinished(first);
    model->pageError(first, -2, QStringLiteral("late"));
    // The late finish and late error of the first attempt were ignored: the retry is still loading
    // and has not failed.
    EXPECT_TRUE(model->loading() && !model->failed());
    // The retry's watchdog is still armed, so 20 s without an answer fails it.
    advance(20000);
    EXPECT_TRUE(model->failed());

    model->retry();
    answer();
    QSignalSpy forward(model.get(), &AuthenticatedWebViewModel::forwardingRequested);
    // A finish for the current attempt emits one forwarding request and ends loading.
    model->pageFinished(model->attempt());
    EXPECT_EQ(forward.size(), 1);
    EXPECT_FALSE(model->loading());
    // Well past 20 s, no failure follows, because the finished page has stopped the watchdog.
    advance(30000);
    EXPECT_FALSE(model->failed());
}

TEST_F(AuthenticatedWebViewTest, AResolverFailureShowsTheErrorView)
{
    LogCapture log;
    // The resolver throws before producing an address, so nothing is awaited in the test.
    model->start([]() -> QCoro::Task<QString> { throw std::runtime_error("boom"); co_return QString(); });
    // Two event rounds let the exception reach the model and be turned into the error view.
    processEvents();
    processEvents();
    EXPECT_TRUE(model->failed());
    EXPECT_TRUE(log.contains(QStringLiteral("webview"), QStringLiteral("resolveUrl failed")));
}

// A message counts only when it comes from the current attempt and from an origin equal to the
// academy's. Here a different host, scheme or port, or a file URL, is refused, while differences
// in host letter case and an explicit default port 443 are accepted.
TEST_F(AuthenticatedWebViewTest, BridgeMessagesAreTakenFromTheAcademyOriginOnly)
{
    start();
    answer();
    const int attempt = model->attempt();
    model->pageFinished(attempt);
    auto router = container.read(appRouterProvider);
    const QUrl page(webViewTestOrigin + QStringLiteral("/courses/"));
    QSignalSpy external(model.get(), &AuthenticatedWebViewModel::externalLinkRequested);

    const char *goHome = R"({"eventType":"app","route":"?appUrl=dialogs"})";
    for (const char *other : {"https://evil.example/x", "http://academy.example/x", "https://academy.example:8443/x", "file:///x"}) {
        // A refused origin must neither navigate nor show the overlay; both are checked below.
        model->bridgeMessage(attempt, QString::fromLatin1(goHome), QUrl(QString::fromLatin1(other)));
        model->bridgeMessage(attempt, QStringLiteral(R"({"eventType":"normal"})"), QUrl(QString::fromLatin1(other)));
        processEvents();
        EXPECT_NE(router->path(), QStringLiteral("/dialogs")) << other;
        EXPECT_FALSE(model->loading()) << other;
    }
    // An earlier attempt's page does not speak either.
    model->bridgeMessage(attempt - 1, QString::fromLatin1(goHome), page);
    processEvents();
    EXPECT_NE(router->path(), QStringLiteral("/dialogs"));

    // An upper-case host and the explicit default HTTPS port still match the academy origin.
    model->bridgeMessage(attempt, QString::fromLatin1(goHome), QUrl(QStringLiteral("https://ACADEMY.example:443/y")));
    processEvents();
    EXPECT_EQ(router->path(), QStringLiteral("/dialogs"));

    // Outside links: asked first, and only http or https.
    for (const char *link : {"javascript:alert(1)", "file:///etc/passwd", "mailto:a@b.c", "intent://x"})
        model->bridgeMessage(attempt, QStringLiteral(R"({"eventType":"external","route":"%1"})").arg(QString::fromLatin1(link)), page);
    EXPECT_EQ(external.size(), 0);
    model->bridgeMessage(attempt, QStringLiteral(R"({"eventType":"external","route":"https://x.example/a"})"), page);
    ASSERT_EQ(external.size(), 1);
    EXPECT_TRUE(links->external.isEmpty()) << "nothing opens before the learner confirms";
    // The confirmed https link opens, and the file link passed straight to openExternal does not.
    // processUntil waits because opening completes asynchronously.
    model->openExternal(external[0][0].toString());
    model->openExternal(QStringLiteral("file:///etc/passwd"));
    processUntil([&] { return !links->external.isEmpty(); });
    EXPECT_EQ(links->external, QStringList{QStringLiteral("https://x.example/a")});

    // The overlay: shown by "normal", hidden by "domReady", or 7 s later.
    model->bridgeMessage(attempt, QStringLiteral(R"({"eventType":"normal"})"), page);
    EXPECT_TRUE(model->loading());
    model->bridgeMessage(attempt, QStringLiteral(R"({"eventType":"domReady"})"), page);
    EXPECT_FALSE(model->loading());
    model->bridgeMessage(attempt, QStringLiteral(R"({"eventType":"normal"})"), page);
    // A "normal" overlay left without "domReady" is hidden after 7 000 ms, not at 6 999 ms.
    advance(6999);
    EXPECT_TRUE(model->loading());
    advance(1);
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->failed()) << "the watchdog of a loaded page is gone";
}

// The first load in a given interface language purges cookies once and logs the purge; loads in
// the same language do not. A change of language leads to a new profile, and the language is
// recorded in the keychain. The old storage directory outlives the change while a view still uses
// it, and purgeWebViewCookies removes it once that view is gone.
TEST_F(AuthenticatedWebViewTest, CookiesArePurgedOnceAfterTheInterfaceLanguageChanged)
{
    // Counts purge lines under the "webview" tag, so other log lines that mention cookies are not
    // counted.
    const auto purges = [&](const LogCapture &log) {
        int n = 0;
        for (const auto &r : log.withTag(QStringLiteral("webview")))
            n += r.message.startsWith(QStringLiteral("cookies purgés")) ? 1 : 0;
        return n;
    };
    LogCapture log;
    start();
    answer();
    const QString firstProfile = model->profileName();
    EXPECT_EQ(purges(log), 1) << "first visit in this language";
    EXPECT_TRUE(log.contains(QStringLiteral("webview"), QStringLiteral("cookies purgés (langue interface → fr)")));
    // Creates the first model's storage directory, so the later checks can see it first kept and
    // then removed.
    QDir().mkpath(model->storagePath() + QStringLiteral("/Cookies-folder"));

    model->retry();
    answer();
    EXPECT_EQ(purges(log), 1) << "same language, nothing purged";
    EXPECT_EQ(model->profileName(), firstProfile);

    container.readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("de")));
    const QString oldPath = model->storagePath();
    auto later = std::make_unique<AuthenticatedWebViewModel>(nullptr, &container);
    later->setBridgeOrigin(QUrl(webViewTestOrigin));
    later->start([]() -> QCoro::Task<QString> { co_return QStringLiteral("https://academy.example/"); });
    // This resolver answers immediately, so the test waits until the new model has its address
    // instead of calling answer().
    processUntil([&] { return !later->url().isEmpty(); });
    EXPECT_EQ(purges(log), 2);
    EXPECT_NE(later->profileName(), firstProfile) << "a fresh profile without the earlier cookies";
    EXPECT_EQ(keychain->items[QStringLiteral("webview_locale")], QStringLiteral("de"));
    EXPECT_TRUE(QDir(oldPath).exists()) << "still used by the open view";
    model.reset();
    // Runs only after the first model is destroyed, which leaves no view using the old path.
    purgeWebViewCookies();
    EXPECT_FALSE(QDir(oldPath).exists()) << "removed once no view uses it";
}
