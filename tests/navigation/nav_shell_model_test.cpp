#include "features/home/home_state.h"
#include "features/onboarding/onboarding_done.h"
#include "features/privacy/privacy_provider.h"
#include "core/prototype_flags.h"
#include "navigation/learning_inputs.h"
#include "navigation/nav_shell_model.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

struct Shell {
    ProviderContainer c;
    std::unique_ptr<NavShellModel> model;
    Shell()
    {
        c.readNotifier(privacyProvider).set(PrivacyChoice{});
        c.readNotifier(onboardingDoneProvider).set(true);
        c.read(routerProvider)->go(QStringLiteral("/"));
        model = std::make_unique<NavShellModel>(nullptr, &c);
    }
    void inputs(std::optional<int> due, std::optional<int> cap, bool quotaUsed)
    {
        c.readNotifier(shellLearningInputsProvider).set(ShellLearningInputs{due, cap, quotaUsed});
        test::processEvents();
    }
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
    Shell shell;
    for (const auto &k : cases) {
        shell.inputs(k.due, k.cap, k.quota);
        EXPECT_EQ(shell.model->reviewMode(), k.review) << k.badge;
        EXPECT_EQ(shell.model->badge(), QString::fromLatin1(k.badge));
        EXPECT_EQ(shell.tabLabel(), k.review ? "menuReview" : "learn");
    }
}

TEST(NavShell, PrototypeHomeStateDecides)
{
    Shell shell;
    FeatureFlagSource::instance().clear();
    shell.c.readNotifier(homeNextStepPrototypeProvider).setData(true);
    shell.c.readNotifier(homeStateProvider).set(HomeState{HomeState::Kind::allDone, 0});
    shell.inputs(3, 50, false);
    EXPECT_FALSE(shell.model->reviewMode());
    EXPECT_FALSE(shell.model->hasBadge());
    shell.c.readNotifier(homeStateProvider).set(HomeState{HomeState::Kind::backlog, 12});
    test::processEvents();
    EXPECT_TRUE(shell.model->reviewMode());
    EXPECT_EQ(shell.model->badge(), "12");
}

TEST(NavShell, ReviewTabStartsAReviewWhenReviewsWait)
{
    Shell shell;
    auto router = shell.c.read(routerProvider);
    shell.inputs(3, 50, false);
    shell.model->selectTab(1);
    ASSERT_TRUE(test::processUntil([&] { return router->path() == "/learn"; }));
    EXPECT_EQ(router->location(), "/learn?mode=review");
    EXPECT_EQ(router->currentBranch(), 0) << "the branch does not change";

    router->go(QStringLiteral("/"));
    shell.inputs(0, 50, false);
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
