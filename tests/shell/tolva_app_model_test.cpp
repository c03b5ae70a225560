#include "core/clock.h"
#include "core/content/missing_content_recovery.h"
#include "core/database/db_holder.h"
#include "core/state/async_value.h"
#include "core/widgets/keep_screen_awake.h"
#include "navigation/push_dialog_start.h"
#include "shell/tolva_app_model.h"
#include "core/widgets/tolva_async_view.h"
#include "features/audio/audio_providers.h"
#include "features/progress/app_foreground_since.h"
#include "features/settings/settings_provider.h"
#include "features/progress/stats_repository.h"
#include "features/sync/sync_services.h"
#include "navigation/app_router.h"
#include "features/learning/learning_counters.h"
#include "navigation/learning_inputs.h"
#include "support/audio_fakes.h"
#include "support/course_db.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

using namespace tolva;

namespace {

QCoro::Task<LearningCounts> noCounts()
{
    co_return LearningCounts{};
}

QCoro::Task<bool> present()
{
    co_return true;
}

QCoro::Task<void> nothing()
{
    co_return;
}

struct AppFixture : ::testing::Test {
    test::CourseDb course;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(1'700'000'000'000);
    std::shared_ptr<ConnectivitySource> network = std::make_shared<ConnectivitySource>();
    std::shared_ptr<int> recoveries = std::make_shared<int>(0);
    std::shared_ptr<int> countBuilds = std::make_shared<int>(0);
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
    std::unique_ptr<ProviderContainer> container;
    AppLifecycle lifecycle;
    // Card audio over a stand-in engine: no platform players in these tests.
    AudioControllerPtr audio;

    void SetUp() override
    {
        Clock::setInstance(clock);
        auto db = course.db;
        auto net = network;
        auto rec = recovery;
        std::vector<Override> overrides;
        overrides.push_back(databaseHolderProvider.overrideWith([db] { return std::make_unique<DbHolder>(db); }));
        overrides.push_back(connectivityProvider.overrideWith([net](Ref &) { return net; }));
        overrides.push_back(missingContentRecoveryProvider.overrideWith([rec](Ref &) { return rec; }));
        auto builds = countBuilds;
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
    void TearDown() override { Clock::setInstance(nullptr); }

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
    container->read(learningCountsProvider);
    const int buildsBefore = *countBuilds;
    const int syncBefore = container->read(syncControllerProvider).resumeRequests;

    clock->advance(60'000);
    app.touch();
    lifecycle.report(AppLifecycleState::inactive);
    lifecycle.report(AppLifecycleState::hidden);
    test::processEvents();
    EXPECT_FALSE(totalAppTime()) << "inactive and hidden do not stop the count";

    lifecycle.report(AppLifecycleState::paused);
    ASSERT_TRUE(test::processUntil([&] { return totalAppTime().has_value(); }));
    EXPECT_EQ(totalAppTime()->toDouble(), 60.0);
    EXPECT_FALSE(container->read(appForegroundSinceProvider).has_value());

    clock->advance(3'600'000);
    lifecycle.report(AppLifecycleState::resumed);
    test::processEvents();
    EXPECT_EQ(container->read(appForegroundSinceProvider), clock->nowMs());
    EXPECT_EQ(container->read(syncControllerProvider).resumeRequests, syncBefore + 1);
    container->read(learningCountsProvider);
    EXPECT_EQ(*countBuilds, buildsBefore + 1) << "the learning counts are computed again";
    ASSERT_TRUE(test::processUntil([&] { return *recoveries == 1; }));

    // A second pause adds the new span only.
    clock->advance(30'000);
    app.touch();
    lifecycle.report(AppLifecycleState::paused);
    ASSERT_TRUE(test::processUntil([&] { return totalAppTime() && totalAppTime()->toDouble() == 90.0; }));
}

TEST_F(AppFixture, NetworkBackRecoversMissingContentOncePerChange)
{
    TolvaAppModel app(nullptr, container.get(), &lifecycle);
    using R = ConnectivityResult;
    for (const auto &state : {QList<R>{R::wifi}, QList<R>{R::wifi}, QList<R>{R::none}, QList<R>{R::wifi}}) {
        network->publish(state);
        test::processEvents();
    }
    EXPECT_EQ(*recoveries, 2);
}

TEST(TolvaAsyncView, StateTable)
{
    const auto error = std::make_exception_ptr(std::runtime_error("boom"));
    using S = TolvaAsyncViewState;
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
    AppRouter router([] { return LaunchGate::open; });
    router.go(QStringLiteral("/dialogs"));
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

TEST(KeepScreenAwake, OnWhileShownAndFailuresIgnored)
{
    QList<bool> calls;
    const auto saved = KeepScreenAwake::toggle;
    KeepScreenAwake::toggle = [&calls](bool on) {
        calls << on;
        throw std::runtime_error("no wake lock");
    };
    {
        KeepScreenAwake awake;
        awake.componentComplete();
        EXPECT_EQ(calls, QList<bool>{true});
    }
    EXPECT_EQ(calls, (QList<bool>{true, false}));
    KeepScreenAwake::toggle = saved;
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
    emit audio->recordingUnavailable();
    ASSERT_TRUE(test::processUntil([&] { return !notices.isEmpty(); }));
    EXPECT_TRUE(notices.front().endsWith(QStringLiteral("|4000")));
    EXPECT_GT(notices.front().size(), 5);
}

TEST(TolvaAppTheme, DarkOnlyOnceTheSettingsSayIt)
{
    ProviderContainer loading({settingsProvider.overrideWith([](Ref) -> QCoro::Task<AppSettings> {
        auto sleeping = QCoro::sleepFor(std::chrono::hours(1));
        co_await std::move(sleeping);
        co_return AppSettings{};
    })});
    AppLifecycle lifecycle;
    TolvaAppModel waiting(nullptr, &loading, &lifecycle);
    test::processEvents();
    EXPECT_FALSE(waiting.darkMode()) << "light while the settings load";

    AppSettings dark;
    dark.darkMode = true;
    ProviderContainer loaded({settingsProvider.overrideWithValue(dark)});
    TolvaAppModel app(nullptr, &loaded, &lifecycle);
    ASSERT_TRUE(test::processUntil([&] { return app.darkMode(); }));
}
