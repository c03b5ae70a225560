// A learner opens a dialogue from the home, stops it, goes back home; opens the hands-free mode
// from the home and comes back; then the More tab still opens its menu, and Settings opens
// from it. Escape on the keyboard goes back as the arrow does.

#include "journeys/journey_app.h"

#include <QTest>

#include <gtest/gtest.h>

using tolva::journey::JourneyApp;

TEST(DialoguesAndHandsFreeJourney, FromTheHomeAndBackThenTheMoreMenu)
{
    JourneyApp app;
    app.seedReturningLearner();
    app.start();
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));

    // The dialogues from the home's shortcut: the list, with a way back.
    app.tap(QStringLiteral("shortcut_dialogues"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("dialogListScreen")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("dialogRow_0")));
    // A dialogue starts playing; the learner stops it and finds its steps, not an empty page.
    // (The first rows may be folders of dialogues: the learner opens them.)
    for (int depth = 0; depth < 3 && !app.find(QStringLiteral("dialogScreen")); ++depth) {
        app.tap(QStringLiteral("dialogRow_0"));
        app.waitUntil([&] { return app.find(QStringLiteral("dialogScreen")) != nullptr; }, 3000);
    }
    ASSERT_TRUE(app.waitFor(QStringLiteral("dialogScreen")));
    app.tap(QStringLiteral("dialogStop"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("dialogScreen")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("dialogStepsScreen"))) << qPrintable(app.describeScreen());
    EXPECT_TRUE(app.waitFor(QStringLiteral("dialogStep_0")));
    EXPECT_TRUE(app.waitFor(QStringLiteral("dialogContinueButton")));
    // Back to the list(s), the last step with Escape, then home.
    app.tap(QStringLiteral("appBarBack"));
    for (int back = 0; back < 4 && !app.find(QStringLiteral("nextStepHome")); ++back) {
        ASSERT_TRUE(app.waitUntilStill());
        QTest::keyClick(app.window(), Qt::Key_Escape);
        app.waitUntil([&] { return app.find(QStringLiteral("nextStepHome")) != nullptr; }, 3000);
    }
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    EXPECT_TRUE(app.waitGone(QStringLiteral("dialogListScreen")));

    // The hands-free mode from the home, and back home.
    app.tap(QStringLiteral("shortcut_hands_free"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("handsFreeScreen")));
    app.tap(QStringLiteral("appBarBack"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    EXPECT_TRUE(app.waitGone(QStringLiteral("handsFreeScreen")));

    // The More tab opens its menu; Settings open from it, and come back to it.
    app.tap(QStringLiteral("tab_4"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("plusHubScreen"))) << qPrintable(app.describeScreen());
    app.tap(QStringLiteral("plusSettings"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("settingsScreen"))) << qPrintable(app.describeScreen());
    app.tap(QStringLiteral("appBarBack"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("plusHubScreen")));
    EXPECT_TRUE(app.find(QStringLiteral("plusAbout")));
    EXPECT_TRUE(app.find(QStringLiteral("plusContact")));
    // Search from the menu: its field has the keyboard at once; Escape comes back to the menu.
    app.tap(QStringLiteral("plusSearch"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("searchField")));
    QQuickItem *input = app.find(QStringLiteral("searchField"))->property("input").value<QQuickItem *>();
    ASSERT_TRUE(input);
    EXPECT_TRUE(app.waitUntil([&] { return input->hasActiveFocus(); })) << "the search field has the keyboard";
    ASSERT_TRUE(app.waitUntilStill());
    QTest::keyClick(app.window(), Qt::Key_Escape);
    ASSERT_TRUE(app.waitFor(QStringLiteral("plusHubScreen")));
    // The home tab kept its own page.
    app.tap(QStringLiteral("tab_0"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    app.stop();
}
