/*
 * Tests of the application model and nearby interface pieces, run against a provider container
 * whose providers are overridden with fakes: a fake clock, a connectivity source the tests publish
 * to, a missing-content recovery that counts its runs, a recording sync controller, and card audio
 * over fake playback. The fixture builds that container in SetUp. Each test makes a TolvaAppModel
 * over the container and an AppLifecycle it drives by hand. It then pumps the event loop with the
 * test helpers until an effect shows in the database, a provider or a signal. Other tests check
 * the async view's state table, dialog routing, the screen wake lock, and the theme while settings
 * load.
 */
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "features/content/missing_content_recovery.h"
#include "features/course_database/db_holder.h"
#include "core/state/async_value.h"
#include "core/widgets/keep_screen_awake.h"
#include "core/routing/push_dialog_start.h"
#include "shell/tolva_app_model.h"
#include "core/widgets/tolva_async_view.h"
#include "features/audio/audio_providers.h"
#include "features/localization/app_locale.h"
#include "features/progress/progress_providers.h"
#include "features/settings/settings_provider.h"
#include "features/progress/stats_repository.h"
#include "features/sync/sync_controller.h"
#include "l10n/app_localizations_provider.h"
#include "support/recording_sync_controller.h"
#include "navigation/app_router.h"
#include "features/learning/learning_counters.h"
#include "navigation/learning_inputs.h"
#include "support/audio_fakes.h"
#include "support/course_db.h"

#include <QCoroTimer>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QTouchEvent>

#include <gtest/gtest.h>

using namespace tolva;

namespace {

QCoro::Task<LearningCounts> noCounts()
{
    co_return LearningCounts{};
}

// First recovery step's result: finishes at once with true.
QCoro::Task<bool> present()
{
    co_return true;
}

QCoro::Task<void> nothing()
{
    co_return;
}

// The models set Qt's default locale: each test puts it back.
struct DefaultLocaleGuard {
    // Captured when the guard is made; the destructor restores it even when an assertion ends the
    // test early.
    QLocale saved;
    ~DefaultLocaleGuard() { QLocale::setDefault(saved); }
};

// Members are initialised in declaration order, so the shared counters exist before the recovery's
// lambdas copy them.
struct AppFixture : ::testing::Test {
    DefaultLocaleGuard localeGuard;
    test::CourseDb course;
    // Milliseconds since the epoch; tests move this time only with advance, so spans are exact.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(1'700'000'000'000);
    std::shared_ptr<ConnectivitySource> network = std::make_shared<ConnectivitySource>();
    // Incremented each time the recovery's first step runs; shared so the lambda keeps it alive.
    std::shared_ptr<int> recoveries = std::make_shared<int>(0);
    // Incremented on each build of learningCountsProvider, so a recomputation can be told from a
    // cached read.
    std::shared_ptr<int> countBuilds = std::make_shared<int>(0);
    // The first callable always returns false; the second builds steps whose first bumps
    // recoveries and reports true, and whose second does nothing; the third does nothing.
    std::shared_ptr<MissingContentRecovery> recovery = std::make_shared<MissingContentRecovery>(
        [] { return false; },
        [n = recoveries] {
            return ContentRecoverySteps{[n] {
                                            ++*n;
                                            return present();
                                        },
                                        [] { return nothing(); }};
        },
        [] {});
    // Built in SetUp from overrides whose lambdas hold copies of the fixture's shared pointers.
    std::unique_ptr<ProviderContainer> container;
    // Each test reports states to it by hand; models get its address and are test locals, so it
    // outlives them.
    AppLifecycle lifecycle;
    // Card audio over a stand-in engine: no platform players in these tests.
    AudioControllerPtr audio;

    // Installs the fake clock before anything reads time, then copies members into locals so each
    // override captures a shared pointer rather than this.
    void SetUp() override
    {
        Clock::setInstance(clock);
        auto db = course.db;
        auto net = network;
        auto rec = recovery;
        std::vector<Override> overrides;
        overrides.push_back(appRouterOverride());
        // Each build gets a fresh DbHolder over the same course database the tests query.
        overrides.push_back(databaseHolderProvider.overrideWith([db] { return std::make_unique<DbHolder>(db); }));
        overrides.push_back(connectivityProvider.overrideWith([net](Ref &) { return net; }));
        overrides.push_back(test::recordingSyncControllerOverride());
        overrides.push_back(missingContentRecoveryProvider.overrideWith([rec](Ref &) { return rec; }));
        auto builds = countBuilds;
        // Made here and kept by the fixture so a test can emit signals such as
        // recordingUnavailable on the very instance the model sees.
        audio = std::make_shared<AudioController>(SoundLocator(QStringLiteral("en"), QStringLiteral("en")),
                                                  std::make_shared<test::FakePlayback>(),
                                                  std::make_shared<SettingsRepository>(db),
                                                  std::make_shared<test::FakeSoundCache>());
        overrides.push_back(audioControllerProvider.overrideWith([a = audio](Ref &) { return a; }));
        overrides.push_back(learningCountsProvider.overrideWith([builds](Ref) {
            ++*builds;
            return noCounts();
        }));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
    // Clears the global clock so later tests do not run on this fixture's fake.
    void TearDown() override { Clock::setInstance(nullptr); }

    // Returns nullopt while no TotalAppTime row exists, else its text, which tests read as
    // seconds: 60 000 ms reads as 60.0.
    std::optional<QString> totalAppTime()
    {
        const auto rows = course.select(QStringLiteral("SELECT value FROM variable WHERE name = 'TotalAppTime'"));
        if (rows.empty())
            return std::nullopt;
        return rows.front().textValue(QStringLiteral("value"));
    }
};

} // namespace

TEST_F(AppFixture, PauseRecordsOneSpanAndResumeRefreshes)
{
    TolvaAppModel app(nullptr, container.get(), &lifecycle);
    // Builds the counts once before taking the baseline, so the later check counts only the
    // rebuild caused by resume.
    container->read(learningCountsProvider);
    const int buildsBefore = *countBuilds;
    const int syncBefore = test::recordingSyncController(*container).resumeRequests;

    clock->advance(60'000);
    // Activity at the advanced time, so the span counted up to the pause covers the full 60 000
    // ms.
    app.touch();
    lifecycle.report(AppLifecycleState::inactive);
    lifecycle.report(AppLifecycleState::hidden);
    test::processEvents();
    EXPECT_FALSE(totalAppTime()) << "inactive and hidden do not stop the count";

    // Only paused ends the span; the row is written asynchronously, hence the wait, and the
    // foreground start is then cleared.
    lifecycle.report(AppLifecycleState::paused);
    ASSERT_TRUE(test::processUntil([&] { return totalAppTime().has_value(); }));
    EXPECT_EQ(totalAppTime()->toDouble(), 60.0);
    EXPECT_FALSE(container->read(appForegroundSinceProvider).has_value());

    // The hour spent paused must not be counted; resume restarts the span at the current time.
    clock->advance(3'600'000);
    lifecycle.report(AppLifecycleState::resumed);
    test::processEvents();
    EXPECT_EQ(container->read(appForegroundSinceProvider), clock->nowMs());
    EXPECT_EQ(test::recordingSyncController(*container).resumeRequests, syncBefore + 1);
    container->read(learningCountsProvider);
    EXPECT_EQ(*countBuilds, buildsBefore + 1) << "the learning counts are computed again";
    // Recovery runs asynchronously after resume, so it is polled.
    ASSERT_TRUE(test::processUntil([&] { return *recoveries == 1; }));

    // A second pause adds the new span only.
    clock->advance(30'000);
    app.touch();
    lifecycle.report(AppLifecycleState::paused);
    // The new 30 000 ms span is added to the stored 60, giving 90.0.
    ASSERT_TRUE(test::processUntil([&] { return totalAppTime() && totalAppTime()->toDouble() == 90.0; }));
}

TEST_F(AppFixture, ActivityIsSeenApplicationWideButHoveringIsNot)
{
    TolvaAppModel app(nullptr, container.get(), &lifecycle);
    // Events go to an object that is not the model, so they are only seen if the model watches the
    // whole application.
    QObject anywhere; // any object of the UI thread: a window, an item, a dialog
    const QPointF at(5, 5);
    struct Case {
        const char *name;
        std::function<std::unique_ptr<QEvent>()> make;
        bool activity;
    };
    const std::vector<Case> cases{
        {"press", [&] { return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); }, true},
        {"drag", [&] { return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier); }, true},
        {"touch", [] { return std::make_unique<QTouchEvent>(QEvent::TouchBegin); }, true},
        {"key press", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); }, true},
        {"mouse move without a button", [&] { return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier); }, false},
        {"hover", [&] { return std::make_unique<QHoverEvent>(QEvent::HoverMove, at, at, at); }, false},
    };
    const qint64 idle = ForegroundClock::kIdleLimitMs;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        auto &foreground = container->readNotifier(appForegroundSinceProvider);
        // Each case opens a fresh span at the current fake time.
        foreground.start(clock->now());
        const qint64 started = clock->nowMs();
        clock->advance(2 * idle);
        const qint64 sent = clock->nowMs();
        auto event = k.make();
        QCoreApplication::sendEvent(&anywhere, event.get());
        clock->advance(2 * idle);
        EXPECT_EQ(foreground.countedUntil(clock->now()).toMSecsSinceEpoch(), (k.activity ? sent : started) + idle);
        // Closes the span so the next case starts from nothing.
        foreground.stop(clock->now());
    }
}

TEST_F(AppFixture, TheInterfaceLanguageReachesQtAtStartAndOnChange)
{
    QQmlEngine engine;
    // Set before the model exists, so componentComplete must apply the current value and not only
    // later changes.
    container->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("de")));
    TolvaAppModel app(nullptr, container.get(), &lifecycle);
    // Gives the model a QML context, through which the engine's uiLanguage is reached.
    QQmlEngine::setContextForObject(&app, engine.rootContext());
    app.componentComplete(); // as QML does once it has made the model
    EXPECT_EQ(QLocale().language(), QLocale::German);
    EXPECT_EQ(engine.uiLanguage(), QStringLiteral("de"));

    container->readNotifier(appLocaleProvider).set(QLocale(QStringLiteral("pl")));
    // Changes reach Qt through the event loop, so the engine is polled.
    ASSERT_TRUE(test::processUntil([&] { return engine.uiLanguage() == QStringLiteral("pl"); }));
    EXPECT_EQ(QLocale().language(), QLocale::Polish);
}

TEST_F(AppFixture, NetworkBackRecoversMissingContentOncePerChange)
{
    TolvaAppModel app(nullptr, container.get(), &lifecycle);
    using R = ConnectivityResult;
    // Four publishes give two recoveries: the repeated wifi is no change and none recovers
    // nothing, leaving the first wifi and the return after none.
    for (const auto &state : {QList<R>{R::wifi}, QList<R>{R::wifi}, QList<R>{R::none}, QList<R>{R::wifi}}) {
        network->publish(state);
        test::processEvents();
    }
    EXPECT_EQ(*recoveries, 2);
}

// Refreshing keeps what was shown, and an error that keeps earlier data shows the data.
TEST(TolvaAsyncView, StateTable)
{
    const auto error = std::make_exception_ptr(std::runtime_error("boom"));
    namespace S = TolvaAsyncViewState;
    EXPECT_EQ(asyncViewShown(AsyncValue<int>::loading()), S::Spinner);
    EXPECT_EQ(asyncViewShown(AsyncValue<int>::data(1)), S::Data);
    EXPECT_EQ(asyncViewShown(AsyncValue<int>::error(error)), S::Error);
    EXPECT_EQ(asyncViewShown(AsyncValue<int>::data(1).asRefreshing()), S::Data) << "old data while it recomputes";
    EXPECT_EQ(asyncViewShown(AsyncValue<int>::error(error).asRefreshing()), S::Error) << "old error while it recomputes";
    EXPECT_EQ(asyncViewShown(AsyncValue<int>::error(error).keepingDataOf(AsyncValue<int>::data(1))), S::Data)
        << "an error after data keeps the data";
}

TEST(PushDialogStart, StacksStepsThenPlayback)
{
    // The launch gate is always open, so navigation is not held back.
    AppRouter router([] { return LaunchGate::open; });
    router.go(QStringLiteral("/dialogs"));
    // Pushes the steps page and the playback page over the /dialogs root of branch 4, so its stack
    // holds three pages, playback on top.
    pushDialogStart(router, QStringLiteral("12"));
    const auto &pages = router.branchStack(4);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1].name, "/dialogs/12/steps/audio");
    EXPECT_EQ(pages[2].name, "/dialogs/12/play/audio");
    EXPECT_TRUE(pages[2].args.value("first").toBool());
    EXPECT_TRUE(pages[2].keepAwake);
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.location(), "/dialogs/12/steps/audio");
}

TEST(KeepScreenAwake, OnWhileShownWithoutWaitingAndFailuresLogged)
{
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    LogCapture log;
    QList<bool> calls;
    // toggle is a static hook; it is replaced for this test and restored at the end.
    const auto saved = KeepScreenAwake::toggle;
    // A switch that answers late (a slow bus), then fails.
    KeepScreenAwake::toggle = [&calls](bool on) -> QCoro::Task<void> {
        // Recorded before the first await, so calls shows what was started even though each call
        // fails only after 1000 ms of fake time.
        calls << on;
        co_await delay(1000);
        throw std::runtime_error("no wake lock");
    };
    {
        KeepScreenAwake awake;
        awake.componentComplete();
        // componentComplete starts toggle(true) without waiting; destruction starts toggle(false).
        EXPECT_EQ(calls, QList<bool>{true}) << "started at once, not awaited";
    }
    EXPECT_EQ(calls, (QList<bool>{true, false}));
    EXPECT_TRUE(log.withTag(QStringLiteral("wakelock")).empty());
    // Both pending calls fail only now, and each failure is logged with its enable flag.
    timers->advance(1000);
    test::processEvents();
    EXPECT_TRUE(log.contains(QStringLiteral("wakelock"), QStringLiteral("Verrou écran (enable=true) : no wake lock")));
    EXPECT_TRUE(log.contains(QStringLiteral("wakelock"), QStringLiteral("Verrou écran (enable=false) : no wake lock")));
    KeepScreenAwake::toggle = saved;
    Timers::setInstance(nullptr);
}

TEST(WakeLockSwitch, AnOffDuringAPendingOnReleasesTheCookieItBrings)
{
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    QStringList calls;
    // The callable answers after 100 ms of fake time, with cookie 7 for an inhibit and 0 for a
    // release.
    WakeLockSwitch wakeLock([&calls](bool inhibit, quint32 cookie) -> QCoro::Task<quint32> {
        calls << (inhibit ? QStringLiteral("inhibit") : QStringLiteral("release %1").arg(cookie));
        co_await delay(100);
        co_return inhibit ? 7u : 0u;
    });

    startDetached(wakeLock.set(true));
    // The off waits for the pending inhibit's cookie 7 and then releases it, so it takes two 100
    // ms steps.
    startDetached(wakeLock.set(false)); // the screen closed before the bus answered
    timers->advance(100);
    test::processEvents();
    timers->advance(100);
    test::processEvents();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("inhibit"), QStringLiteral("release 7")}));
    EXPECT_FALSE(wakeLock.held());

    // On, off and on again while the first call waits: one inhibition, kept.
    calls.clear();
    startDetached(wakeLock.set(true));
    startDetached(wakeLock.set(false));
    // On, off, on before the first answer nets to on: a single inhibit call, and the lock stays
    // held.
    startDetached(wakeLock.set(true));
    timers->advance(100);
    test::processEvents();
    EXPECT_EQ(calls, QStringList{QStringLiteral("inhibit")});
    EXPECT_TRUE(wakeLock.held());
    Timers::setInstance(nullptr);
}

TEST_F(AppFixture, NoticeOfUnavailableRecordingForFourSeconds)
{
    TolvaAppModel app(nullptr, container.get(), &lifecycle);
    QStringList notices;
    QObject::connect(&app, &TolvaAppModel::notice, &app, [&notices](const QString &text, int ms) {
        notices << text + QLatin1Char('|') + QString::number(ms);
    });
    test::processEvents();
    EXPECT_TRUE(notices.isEmpty()) << "no notice without an event";
    // Emitted on the shared controller the model listens to.
    emit audio->recordingUnavailable();
    ASSERT_TRUE(test::processUntil([&] { return !notices.isEmpty(); }));
    EXPECT_TRUE(notices.front().endsWith(QStringLiteral("|4000")));
    // "|4000" is five characters, so this checks that the notice has text before the suffix.
    EXPECT_GT(notices.front().size(), 5);
}

// Rows wait for the password: where to type it, once a run, the refusal's own words first.
TEST_F(AppFixture, NoticeOfRowsWaitingForThePasswordOnceARun)
{
    TolvaAppModel app(nullptr, container.get(), &lifecycle);
    QStringList notices;
    QObject::connect(&app, &TolvaAppModel::notice, &app, [&notices](const QString &text, int ms) {
        notices << text + QLatin1Char('|') + QString::number(ms);
    });
    test::processEvents();
    auto &waits = container->readNotifier(syncWaitNoticesProvider);
    waits.raise(true);
    // Two raises in one run give one notice.
    waits.raise(false);
    ASSERT_TRUE(test::processUntil([&] { return !notices.isEmpty(); }));
    // Extra processing so that a second notice, if one were sent, arrives before the comparison.
    test::processEvents();
    const auto texts = container->read(appLocalizationsProvider);
    // The refusal's text comes first, then where to type the password, shown for 8000 ms.
    EXPECT_EQ(notices, QStringList{texts->text<"syncFailWrongPasswordDescription">() + QLatin1Char('\n') + texts->text<"syncPasswordWhere">() +
                                   QStringLiteral("|8000")});
}

TEST(TolvaAppTheme, DarkOnlyOnceTheSettingsSayIt)
{
    DefaultLocaleGuard localeGuard;
    // These settings stay loading for an hour of real time, longer than the test runs.
    ProviderContainer loading({settingsProvider.overrideWith([](Ref) -> QCoro::Task<AppSettings> {
        co_await QCoro::sleepFor(std::chrono::hours(1));
        co_return AppSettings{};
    })});
    AppLifecycle lifecycle;
    TolvaAppModel waiting(nullptr, &loading, &lifecycle);
    test::processEvents();
    EXPECT_FALSE(waiting.darkMode()) << "light while the settings load";

    AppSettings dark;
    dark.darkMode = true;
    // Settings available at once with darkMode set; the model still receives them through the
    // event loop, so darkMode is polled.
    ProviderContainer loaded({settingsProvider.overrideWithValue(dark)});
    TolvaAppModel app(nullptr, &loaded, &lifecycle);
    ASSERT_TRUE(test::processUntil([&] { return app.darkMode(); }));
}
