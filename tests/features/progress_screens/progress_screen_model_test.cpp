/*
 * Tests the progress screen: pure text builders (rate formatting, the coach banner and the "more
 * information" text) are fed one fixed ProgressDetails, and a ProgressScreenModel built on a test
 * world checks that the save-progress tile follows the sign-in state. The text tests need no
 * world; the model test changes the account through the store, a variable and a provider
 * invalidation in turn.
 */
#include "features/progress_screens/progress_screen_model.h"

#include "support/screen_model_world.h"
#include "features/account/account_session.h"
#include "features/sync/sync_controller.h"
#include "l10n/app_localizations.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {

TEST(ProgressScreenTexts, RatesKeepOneDecimalAndHalvesGoUp)
{
    // Rates keep one decimal and round halves up (0.25 to "0.3", 0.05 to "0.1"), but a whole input
    // like 3 gives "3" while 12.96 rounds to "13.0".
    const std::pair<double, const char *> cases[] = {{3, "3"}, {0, "0"}, {0.25, "0.3"}, {0.15, "0.2"}, {1.04, "1.0"},
                                                     {2.35, "2.4"}, {12.96, "13.0"}, {0.05, "0.1"}};
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(progressFormatRate(value), QString::fromLatin1(expected)) << value;
}

ProgressDetails progressTestDetails()
{
    ProgressDetails d;
    d.known = 120;
    d.mature = 40;
    d.currentStreak = 3;
    d.allTimeStreak = 9;
    d.averageTimeByCard = 5;
    // 3725 seconds is 1 h 2 min 5 s, the "Total review time" the more-info test expects.
    d.totalReviewTime = 3725;
    d.cardsByDay = 2.25;
    // 600 seconds per day appears as "10 minutes, 0 second".
    d.averageTimeByDaySec = 600;
    // Twenty days since the first start, three of them in the application: "of learning" is
    // the time spent in it.
    d.usageSeconds = 20 * 86400;
    d.learningSeconds = 3 * 86400;
    d.hasReviewActivity = true;
    // 322 is large enough for the banner to add the projection sentence; the coach test lowers it
    // to 99 to make that sentence disappear.
    d.projection3Months = 322;
    return d;
}

TEST(ProgressScreenTexts, CoachBannerPutsTheCountsInBoldAndHidesASmallProjection)
{
    const AppLocalizationsEn en;
    ProgressDetails d = progressTestDetails();
    const QString both = progressCoachText(en, d);
    EXPECT_EQ(both, QStringLiteral("In 3 days of learning, you have learned <b>120</b> cards. Keep it up!<br>"
                                   "At this pace, you will know <b>322</b> cards in 3 months!"));
    d.projection3Months = 99;
    EXPECT_EQ(progressCoachText(en, d), QStringLiteral("In 3 days of learning, you have learned <b>120</b> cards. Keep it up!"));
    d.hasReviewActivity = false;
    // Without review activity the whole banner is replaced, whatever the counts are.
    EXPECT_EQ(progressCoachText(en, d), QStringLiteral("Nothing to review yet. Learn a few cards or listen to a dialogue."));
    // One card known is one card.
    d.hasReviewActivity = true;
    d.known = 1;
    EXPECT_EQ(progressCoachText(en, d), QStringLiteral("In 3 days of learning, you have learned <b>1</b> card. Keep it up!"));
    // Polish picks the noun form by count: 1 gives "fiszkę", 3 gives "fiszki".
    EXPECT_EQ(progressCoachText(AppLocalizationsPl(), d), QStringLiteral("W ciągu 3 dni nauki poznano <b>1</b> fiszkę. Tak trzymaj!"));
    d.known = 3;
    EXPECT_EQ(progressCoachText(AppLocalizationsPl(), d), QStringLiteral("W ciągu 3 dni nauki poznano <b>3</b> fiszki. Tak trzymaj!"));
}

TEST(ProgressScreenTexts, MoreInformationFillsEveryFigureAndMayDropTheAverageRemark)
{
    const AppLocalizationsEn en;
    ProgressDetails d = progressTestDetails();
    const QString text = progressMoreInfoText(en, d);
    for (const char *expected : {"Cards known: 120", "long-term memory: 40", "streak in days: 3", "Longest learning streak in days: 9",
                                 "Time spent learning: 3 days", "Total review time: 1 hour, 2 minutes, 5 seconds",
                                 "Average time per card: 5 seconds", "Cards reviewed per day: 2.3", "Learning time per day: 10 minutes, 0 second"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("(average over the last 30 days at most)"))) << text.toStdString();
    d.remove30 = true;
    // With remove30 set the closing remark about the 30-day average is dropped, so the text ends
    // on the daily learning time.
    EXPECT_TRUE(progressMoreInfoText(en, d).endsWith(QStringLiteral("10 minutes, 0 second"))) << progressMoreInfoText(en, d).toStdString();
}

// "Save your progress – Create an account" is offered to a learner who has no account here,
// not to one who is signed in.
TEST(ProgressScreenModel, TheSaveProgressTileIsOfferedOnlyToALearnerWhoIsSignedOut)
{
    test::ScreenModelWorld world;
    ProgressScreenModel model(nullptr, world.container.get());
    // The tile is awaited through processUntil rather than read once.
    EXPECT_TRUE(test::processUntil([&] { return model.showSaveProgress(); })) << "signed out";
    test::await(world.store->setAccountEmail(QStringLiteral("lea@example.org")));
    world.setVariable(QStringLiteral("userEmail"), QStringLiteral("lea@example.org"));
    // The provider is invalidated only after both the store and the userEmail variable hold the
    // address, so the state read again sees the learner as signed in.
    world.container->invalidate(accountStateProvider);
    EXPECT_TRUE(test::processUntil([&] { return !model.showSaveProgress(); })) << "signed in";
}

} // namespace
