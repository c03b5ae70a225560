#include "features/hands_free/hands_free_controller.h"
#include "features/home/home_startup.h"
#include "features/home/home_state.h"
#include "features/languages/in_place_course_notice.h"
#include "features/onboarding/onboarding_done.h"
#include "features/privacy/privacy_provider.h"
#include "core/prototype_flags.h"
#include "features/learning/learning_counters.h"
#include "features/learning/review_quota.h"
#include "navigation/learning_inputs.h"
#include "navigation/nav_shell_model.h"
#include "support/qt_test_helpers.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

using namespace tolva;

namespace {

QCoro::Task<LearningCounts> countsOf(int due)
{
    co_return LearningCounts{0, due};
}

QCoro::Task<int> capOf(int cap)
{
    co_return cap;
}

class FixedQuota : public ReviewQuotaUsed {
public:
    explicit FixedQuota(bool used)
        : _used(used)
    {
    }
    bool build() override { return _used; }

private:
    bool _used;
};

// The learning counters as given (absent: still loading).
std::vector<Override> learning(std::optional<int> due, std::optional<int> cap, bool quotaUsed)
{
    std::vector<Override> o;
    if (due)
        o.push_back(learningCountsProvider.overrideWith([d = *due](Ref) { return countsOf(d); }));
    else
        o.push_back(learningCountsProvider.overrideWith([](Ref) -> QCoro::Task<LearningCounts> {
            auto sleeping = QCoro::sleepFor(std::chrono::hours(1));
            co_await std::move(sleeping);
            co_return LearningCounts{};
        }));
    if (cap)
        o.push_back(reviewSessionCapProvider.overrideWith([c = *cap](Ref) { return capOf(c); }));
    o.push_back(reviewQuotaUsedProvider.overrideWith([quotaUsed] { return std::make_unique<FixedQuota>(quotaUsed); }));
    return o;
}

struct Shell {
    ProviderContainer c;
    std::unique_ptr<NavShellModel> model;
    explicit Shell(std::vector<Override> overrides = learning(0, 50, false))
        : c(std::move(overrides))
    {
        c.readNotifier(privacyProvider).set(PrivacyChoice{});
        c.readNotifier(onboardingDoneProvider).set(true);
        c.read(routerProvider)->go(QStringLiteral("/"));
        model = std::make_unique<NavShellModel>(nullptr, &c);
    }
    void settle() { test::processEvents(); }
    QString tabLabel() const { return model->tabs().at(1).toMap().value("labelKey").toString(); }
};

} // namespace

TEST(NavShell, LayoutByWindowSize)
{
    EXPECT_EQ(NavShellModel::layoutFor(800, 450), NavShellModel::Bar);
    EXPECT_EQ(NavShellModel::layoutFor(699, 900), NavShellModel::Bar);
    EXPECT_EQ(NavShellModel::layoutFor(800, 600), NavShellModel::Rail);
    EXPECT_EQ(NavShellModel::layoutFor(1100, 700), NavShellModel::ExtendedRail);
}

TEST(NavShell, BadgeAndReviewModeTable)
{
    struct Case {
        std::optional<int> due, cap;
        bool quota;
        bool review;
        const char *badge;
    };
    const Case cases[] = {
        {3, 50, false, true, "3"},   {120, 50, false, true, "50+"}, {50, 50, false, true, "50"},
        {0, 50, false, false, "+"},  {3, 50, true, false, "+"},     {std::nullopt, std::nullopt, false, false, "+"},
    };
    for (const auto &k : cases) {
        Shell shell(learning(k.due, k.cap, k.quota));
        shell.settle();
        EXPECT_EQ(shell.model->reviewMode(), k.review) << k.badge;
        EXPECT_EQ(shell.model->badge(), QString::fromLatin1(k.badge));
        EXPECT_EQ(shell.tabLabel(), k.review ? "menuReview" : "learn");
    }
}

TEST(NavShell, PrototypeHomeStateDecides)
{
    Shell shell(learning(3, 50, false));
    shell.c.readNotifier(homeNextStepPrototypeProvider).setData(true);
    shell.c.readNotifier(homeStateProvider).set(HomeState{HomeState::Kind::allDone, 0});
    shell.settle();
    EXPECT_FALSE(shell.model->reviewMode());
    EXPECT_FALSE(shell.model->hasBadge());
    shell.c.readNotifier(homeStateProvider).set(HomeState{HomeState::Kind::backlog, 12});
    test::processEvents();
    EXPECT_TRUE(shell.model->reviewMode());
    EXPECT_EQ(shell.model->badge(), "12");
}

TEST(NavShell, ReviewTabStartsAReviewWhenReviewsWait)
{
    {
        Shell shell(learning(3, 50, false));
        auto router = shell.c.read(routerProvider);
        shell.settle();
        shell.model->selectTab(1);
        ASSERT_TRUE(test::processUntil([&] { return router->path() == "/learn"; }));
        EXPECT_EQ(router->location(), "/learn?mode=review");
        EXPECT_EQ(router->currentBranch(), 0) << "the branch does not change";
    }
    Shell shell(learning(0, 50, false));
    auto router = shell.c.read(routerProvider);
    shell.settle();
    shell.model->selectTab(1);
    ASSERT_TRUE(test::processUntil([&] { return router->path() == "/stack"; }));
}

TEST(NavShell, WideEntriesSelection)
{
    Shell shell;
    auto router = shell.c.read(routerProvider);
    auto selected = [&] {
        QStringList ids;
        for (const auto &e : shell.model->wideEntries())
            if (e.toMap().value("selected").toBool())
                ids << e.toMap().value("id").toString();
        return ids;
    };
    router->go(QStringLiteral("/settings/account"));
    test::processEvents();
    EXPECT_EQ(selected(), QStringList{"settings"});
    router->go(QStringLiteral("/dialogs/4/steps/audio"));
    test::processEvents();
    EXPECT_EQ(selected(), QStringList{"dialogs"});
    router->go(QStringLiteral("/explore/cat/2"));
    test::processEvents();
    EXPECT_EQ(selected(), QStringList{"explore"});
    router->go(QStringLiteral("/settings"));
    test::processEvents();
    EXPECT_TRUE(selected().isEmpty());
    shell.model->leaveHubOnWide();
    EXPECT_EQ(router->currentBranch(), 0);
}

TEST(NavShell, LeavingHandsFreePlaybackAsksFirst)
{
    Shell shell;
    auto router = shell.c.read(routerProvider);
    router->go(QStringLiteral("/hands-free"));
    shell.c.readNotifier(handsFreeControllerProvider).setPlaying(true);
    QStringList asked;
    QObject::connect(shell.model.get(), &NavShellModel::confirmLeaveRequested, shell.model.get(),
                     [&asked](const QString &title) { asked << title; });

    struct Answer {
        const char *label;
        QVariant value;
    };
    for (const auto &answer : {Answer{"no", false}, Answer{"dismissed", QVariant()}}) {
        shell.model->selectTab(2);
        ASSERT_TRUE(test::processUntil([&] { return !asked.isEmpty(); })) << answer.label;
        asked.clear();
        shell.model->answerLeave(answer.value);
        test::processEvents();
        EXPECT_EQ(router->location(), "/hands-free") << answer.label;
        EXPECT_TRUE(shell.c.read(handsFreeControllerProvider).playing) << answer.label;
    }

    shell.model->selectTab(2);
    ASSERT_TRUE(test::processUntil([&] { return !asked.isEmpty(); }));
    asked.clear();
    shell.model->answerLeave(true);
    ASSERT_TRUE(test::processUntil([&] { return router->location() == "/explore"; }));
    EXPECT_FALSE(shell.c.read(handsFreeControllerProvider).playing);
    EXPECT_EQ(shell.c.read(handsFreeControllerProvider).phase, "settings");

    // Without a playback the shell leaves at once.
    router->go(QStringLiteral("/hands-free"));
    shell.model->selectTab(3);
    ASSERT_TRUE(test::processUntil([&] { return router->location() == "/progress"; }));
    EXPECT_TRUE(asked.isEmpty());
}

TEST(NavShell, HomeTutorialArmsOncePerArrivalOnHome)
{
    Shell shell;
    auto router = shell.c.read(routerProvider);
    auto completer = shell.c.read(homeStartupMessagesShownProvider);
    const int checks = inPlaceCourseNoticeChecks();
    EXPECT_TRUE(shell.model->homeTutorialScheduled());
    ASSERT_TRUE(test::processUntil([&] { return completer->isCompleted(); })) << "the start-up messages are marked shown";
    EXPECT_EQ(inPlaceCourseNoticeChecks(), checks + 1);

    router->pushPage(QStringLiteral("/learn"));
    EXPECT_TRUE(shell.model->homeTutorialScheduled()) << "the shell's location is still /";
    router->switchBranch(2);
    EXPECT_FALSE(shell.model->homeTutorialScheduled());
    router->switchBranch(0);
    EXPECT_TRUE(shell.model->homeTutorialScheduled());
    ASSERT_TRUE(test::processUntil([&] { return inPlaceCourseNoticeChecks() == checks + 2; }));
}
