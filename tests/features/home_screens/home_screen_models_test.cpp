// The home and bonus screen models over a real course database and the real router: what
// their taps open, what they report, and what they show for locked content.

#include "features/crisp_support/review_signals.h"
#include "features/device_settings/global_param_store.h"
#include "features/home_screens/home_screen_model.h"
#include "features/home_screens/next_step_home_model.h"

#include "core/analytics/analytics.h"
#include "features/telemetry/home_funnel.h"
#include "core/widgets/tolva_async_view.h"
#include "features/crisp_support/crisp_support.h"
#include "features/learning/learning_stack.h"
#include "features/learning_screens/stack_path_fixture.h"
#include "features/progress_screens/bonus_screen_model.h"
#include "navigation/app_router.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// Records only the three home events, each as "kind:argument" in call order, so a test can compare
// the exact sequence it expects, for example "viewed:reviews_due" then "primary:reviews_due".
class HomeEventsRecorder : public Analytics {
public:
    void logHomeViewed(const QString &state) override { events << QStringLiteral("viewed:") + state; }
    void logHomePrimaryCtaTapped(const QString &state) override { events << QStringLiteral("primary:") + state; }
    void logHomeSecondaryTapped(const QString &target) override { events << QStringLiteral("secondary:") + target; }
    QStringList events;
};

// The override in openNextStep calls this on each rebuild; it returns a copy of whatever the test
// last put behind the shared pointer, so changing `state` and invalidating the provider is enough
// to show a new state.
QCoro::Task<HomeState> homeModelsStateOf(std::shared_ptr<HomeState> state)
{
    co_return *state;
}

class HomeScreenModelsTest : public StackPathTest {
protected:
    // The item-model tester watches the model's week, so it goes before the model; both go before
    // the base teardown, since the model was built over the fixture's container.
    void TearDown() override
    {
        tester.reset();
        nextStep.reset();
        StackPathTest::TearDown();
    }

    // The next-step home over `state`, which the test may change and invalidate (or over the
    // course's own state without `ownState`); `made` sees it before its first data.
    NextStepHomeModel &openNextStep(const std::function<void(NextStepHomeModel &)> &made = {}, bool ownState = true)
    {
        // The recorder is shared with the analytics provider, so every event the model logs lands
        // in `recorder->events`.
        std::vector<Override> overrides{analyticsProvider.overrideWithValue(AnalyticsPtr(recorder))};
        // Without this override the course's real state provider runs, which
        // TheHomeShowsWithItsWeekAndTextsAtOnce relies on.
        if (ownState)
            overrides.push_back(homeStateProvider.overrideWith([s = state](Ref) { return homeModelsStateOf(s); }));
        openApp(std::move(overrides));
        router()->go(QStringLiteral("/"));
        nextStep = std::make_unique<NextStepHomeModel>(nullptr, container.get());
        // Fatal mode aborts on any broken item-model contract; the tester is attached before the
        // first data arrives, so the week's first filling is checked too.
        tester = std::make_unique<QAbstractItemModelTester>(nextStep->week(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // `made` runs before the wait for data, so a caller can connect to the model and see the
        // very first moment it shows.
        if (made)
            made(*nextStep);
        // EXPECT rather than ASSERT, because this helper returns a reference and cannot return
        // early.
        EXPECT_TRUE(processUntil([&] { return nextStep->shown() == TolvaAsyncViewState::Data; }));
        processEvents();
        return *nextStep;
    }
    // Replaces the shared state and invalidates it, then waits until the model's state key matches
    // the new state's analytics key, e.g. "session_done" for HomeSessionDone; the wait's result is
    // not checked here.
    void showState(HomeState s)
    {
        *state = std::move(s);
        container->invalidate(homeStateProvider);
        processUntil([&] { return nextStep->stateKey() == state->analyticsKey(); });
        processEvents();
    }

    std::shared_ptr<HomeEventsRecorder> recorder = std::make_shared<HomeEventsRecorder>();
    // The default state reports as "reviews_due" and opens a review, which several tests rely on.
    std::shared_ptr<HomeState> state = std::make_shared<HomeState>(HomeReviewsDue{3});
    std::unique_ptr<NextStepHomeModel> nextStep;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(HomeScreenModelsTest, EachNewStateIsReportedOnce)
{
    auto &home = openNextStep();
    EXPECT_EQ(recorder->events, QStringList{"viewed:reviews_due"});
    // Rebuilding both providers with an unchanged state must not log a second view; two rounds of
    // events give the rebuilt values time to arrive before the check.
    container->invalidate(homeStateProvider);
    container->invalidate(homeProgressProvider);
    processEvents();
    processEvents();
    EXPECT_EQ(recorder->events, QStringList{"viewed:reviews_due"}) << "the same state rebuilt";
    showState(HomeSessionDone{5, 5});
    EXPECT_EQ(recorder->events, (QStringList{"viewed:reviews_due", "viewed:session_done"}));
    EXPECT_EQ(home.card().value(QStringLiteral("learnNewLabel")).toString().isEmpty(), false);
    EXPECT_EQ(home.week()->rowCount(), 7);
}

// The home shows when its state and its progress both have data, and shows them at once: the
// week's seven days, the greeting and the card are there when it first says it shows, not
// filled in by the notice after (the screen would show an empty week and make its days again).
// The course's own state comes with the progress, from the same counters.
TEST_F(HomeScreenModelsTest, TheHomeShowsWithItsWeekAndTextsAtOnce)
{
    struct Seen {
        int days = 0;
        QString greeting;
        QString title;
    };
    std::optional<Seen> firstShown;
    openNextStep([&](NextStepHomeModel &home) {
        const auto see = [&] {
            if (!firstShown && home.shown() == int(TolvaAsyncViewState::Data))
                firstShown = Seen{home.week()->rowCount(), home.greetingTitle(), home.card().value(QStringLiteral("title")).toString()};
        };
        see();
        // `see` runs once at once and then on each change, but records only the first time the
        // model reports Data, so a week or text filled in later would leave the recorded values
        // empty.
        QObject::connect(&home, &NextStepHomeModel::changed, see);
    }, false);
    ASSERT_TRUE(firstShown);
    EXPECT_EQ(firstShown->days, 7);
    EXPECT_FALSE(firstShown->greeting.isEmpty());
    EXPECT_FALSE(firstShown->title.isEmpty());
}

TEST_F(HomeScreenModelsTest, ThePrimaryActionPushesTheReviewAndFeedsTheFunnel)
{
    auto &home = openNextStep();
    home.act(int(NextStepAction::primary));
    EXPECT_EQ(location(), QStringLiteral("/learn?mode=review"));
    EXPECT_EQ(recorder->events.last(), QStringLiteral("primary:reviews_due"));
    // The primary tap leaves a first-card record in the funnel; consuming it now returns that
    // record with the state key it was tapped in.
    const auto firstCard = container->read(homeFunnelProvider)->consumeFirstCard(clock->now());
    ASSERT_TRUE(firstCard);
    EXPECT_EQ(firstCard->state, QStringLiteral("reviews_due"));

    // Going back to the root first means each location check sees the page pushed by the next tap,
    // not the previous one.
    router()->go(QStringLiteral("/"));
    showState(HomeBacklog{20, 90, 3});
    home.act(int(NextStepAction::catchUpTips));
    // The catch-up tips action opens this fixed card page.
    EXPECT_EQ(location(), QStringLiteral("/card/1646875"));
    EXPECT_EQ(recorder->events.last(), QStringLiteral("secondary:catch_up_tips"));

    router()->go(QStringLiteral("/"));
    showState(HomeFirstLaunch{});
    home.act(int(NextStepAction::primary));
    EXPECT_EQ(location(), QStringLiteral("/stack")) << "a first launch goes to the stack";
}

TEST_F(HomeScreenModelsTest, ResumingWithNothingLeftGoesToTheStackWithoutSessionCards)
{
    *state = HomeResume{4, 3, 4};
    auto &home = openNextStep();
    home.act(int(NextStepAction::primary));
    // The resume runs asynchronously; its end must be awaited before the location and the session
    // cards are checked.
    await(home.resuming());
    EXPECT_EQ(location(), QStringLiteral("/stack"));
    EXPECT_TRUE(container->readNotifier(sessionCardsProvider).cards().empty());
    EXPECT_EQ(recorder->events.last(), QStringLiteral("primary:resume"));
}

TEST_F(HomeScreenModelsTest, ShortcutsStripAndThemesOpenTheirPages)
{
    auto &home = openNextStep();
    ASSERT_GE(home.shortcuts()->rowCount(), 2);
    // The last shortcut in the strip creates a card, logged as "create_card".
    const int last = home.shortcuts()->rowCount() - 1;
    home.openShortcut(last);
    EXPECT_EQ(location(), QStringLiteral("/explore/card/new"));
    EXPECT_EQ(recorder->events.last(), QStringLiteral("secondary:create_card"));
    home.openProgress();
    EXPECT_EQ(location(), QStringLiteral("/progress"));
    EXPECT_EQ(recorder->events.last(), QStringLiteral("secondary:progress"));
    home.openThemes();
    EXPECT_EQ(location(), QStringLiteral("/progress/categories"));
    home.openConversationPractice();
    EXPECT_EQ(location(), QStringLiteral("/tolvachat"));
    EXPECT_EQ(recorder->events.last(), QStringLiteral("secondary:tolvachat"));
}

TEST_F(HomeScreenModelsTest, TheTutorialWaitsForTheStartUpMessages)
{
    auto &home = openNextStep();
    processEvents();
    bool done = false;
    // The coroutine lambda captures nothing and takes the model and the flag as parameters,
    // because parameters are copied into the coroutine frame while captures of this immediately
    // called temporary would not outlive it.
    auto waiting = [](NextStepHomeModel *m, bool *flag) -> QCoro::Task<void> {
        co_await m->tutorial();
        *flag = true;
    }(&home, &done);
    processEvents();
    // The tutorial is still waiting after a round of events, since the start-up messages have not
    // been marked as shown.
    EXPECT_FALSE(done);
    container->read(homeStartupMessagesShownProvider)->set();
    await(std::move(waiting));
    EXPECT_TRUE(done);
}

TEST_F(HomeScreenModelsTest, CoachMessageLinksOpenTheirPagesOrTheSupportChat)
{
    // Known cards, none due: the known count and the nothing-to-review text with its two links.
    addNewCards(1, 3);
    // The one learnt card falls due in five days, so nothing is due and the coach text is the
    // nothing-to-review message.
    addStats({stat(1, tstate::passed).due(double(clock->nowMs()) / 1000 + 86400 * 5)});
    openApp();
    router()->go(QStringLiteral("/"));
    HomeScreenModel home(nullptr, container.get());
    ASSERT_TRUE(processUntil([&] { return home.classicShown() == TolvaAsyncViewState::Data && !home.coachSpans().empty(); }));
    EXPECT_FALSE(home.nextStepLayout());
    std::vector<int> links;
    // Each link span's index in coachSpans is its href, "coach:<index>", which openLink parses
    // back to the span.
    for (std::size_t i = 0; i < home.coachSpans().size(); ++i)
        if (home.coachSpans()[i].kind == CoachSpan::Link)
            links.push_back(int(i));
    ASSERT_EQ(links.size(), 2u) << home.coachMessageHtml().toStdString();
    EXPECT_TRUE(home.coachMessage().contains(QStringLiteral("href=\"coach:%1\"").arg(links[0])));

    home.openLink(QStringLiteral("coach:%1").arg(links[0]));
    EXPECT_EQ(location(), QStringLiteral("/dialogs"));
    home.openLink(QStringLiteral("coach:%1").arg(links[1]));
    EXPECT_EQ(location(), QStringLiteral("/explore/card/new"));
    // Index 0 is not a link span, and a web address is not a coach link; after both calls the
    // location is still the card-creation page.
    home.openLink(QStringLiteral("coach:0"));
    home.openLink(QStringLiteral("https://example.org"));
    EXPECT_EQ(location(), QStringLiteral("/explore/card/new")) << "not a link span: nothing";

    // Any other link opens the support chat, which records the support signal first.
    const auto store = container->read(globalParamStoreProvider);
    EXPECT_FALSE(await(ReviewSignals::lastSupportOpenedAt(*store)).has_value());
    home.openHref(QString());
    // Recording the support signal is asynchronous, so the store is polled until a time appears.
    EXPECT_TRUE(processUntil([&] { return await(ReviewSignals::lastSupportOpenedAt(*store)).has_value(); }));
}

TEST_F(HomeScreenModelsTest, LockedBonusContentAnswersWithTheNoticeOpenContentOpens)
{
    // A bonus root with two child packs: a dialogue pack of type D and an untyped songs pack.
    exec(QStringLiteral("INSERT INTO category (id, name, type, father_cat_id, priority) VALUES ('bonus_130000', 'Bonus', NULL, NULL, 0), "
                        "('dlg', 'Dialogue', 'D', 'bonus_130000', 1), ('songs', 'Songs', NULL, 'bonus_130000', 2)"));
    addCards({card(50).tags(QStringLiteral("mem")).category(QStringLiteral("dlg")),
              card(51).tags(QStringLiteral("mem")).category(QStringLiteral("songs")),
              card(52).tags(QStringLiteral("mem")).category(QStringLiteral("songs"))});
    addStats({stat(51, -1000)});
    openApp();
    router()->go(QStringLiteral("/progress/bonus"));
    BonusScreenModel packs(nullptr, container.get());
    ASSERT_TRUE(processUntil([&] { return packs.shown() == TolvaAsyncViewState::Data; }));
    ASSERT_EQ(packs.packs()->rowCount(), 2);
    // The dialogue pack is the first row and is locked; opening it raises the notice and pushes
    // nothing.
    EXPECT_TRUE(packs.packs()->rows()[0].locked);
    QSignalSpy notices(&packs, &BonusScreenModel::lockedNoticeRequested);
    packs.openPack(0);
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(location(), QStringLiteral("/progress/bonus")) << "a locked dialogue stays closed";
    packs.openPack(1);
    EXPECT_EQ(location(), QStringLiteral("/progress/bonus/songs"));
    // Opening a pack passes the category's name as the page title.
    EXPECT_EQ(router()->topPage()->args.value(QStringLiteral("title")).toString(), QStringLiteral("Songs"));

    BonusDetailScreenModel cards(nullptr, container.get());
    cards.setPackId(QStringLiteral("songs"));
    ASSERT_TRUE(processUntil([&] { return cards.shown() == TolvaAsyncViewState::Data; }));
    QSignalSpy cardNotices(&cards, &BonusDetailScreenModel::lockedNoticeRequested);
    // Of the songs pack's two cards, row 1 answers with the notice and row 0 opens card 51's page.
    cards.openCard(1);
    EXPECT_EQ(cardNotices.count(), 1);
    cards.openCard(0);
    EXPECT_EQ(location(), QStringLiteral("/card/51"));
}

} // namespace
