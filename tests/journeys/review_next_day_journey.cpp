// A learner who learnt a few cards yesterday comes back, reviews them from the home card, and
// finds the two days in the streak and the statistics of the home and progress tabs.

#include "journeys/journey_app.h"

#include <QFile>

#include <gtest/gtest.h>

using tolva::journey::JourneyApp;

namespace {

bool mapsLibrary(const char *name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

} // namespace

TEST(ReviewNextDayJourney, ReviewFromTheHomeCardUpdatesStreakAndStatistics)
{
    JourneyApp app;
    app.seedReturningLearner();
    // The first start installs the course; yesterday's session is then in the database as it
    // leaves it: six cards learnt, due this morning, and the day's statistics.
    app.installWithoutWindow();
    const qint64 yesterdayMs = app.clock().nowMs();
    app.advanceDays(1);
    const qint64 todaySeconds = app.clock().nowMs() / 1000;
    app.seedLearntCards(QStringLiteral("en"), 6, yesterdayMs, (todaySeconds - 1800) * 1000);

    app.start();
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    // The home loads no controls' style: the kit's sheets, dialogs and fields, which import it,
    // come with the first screen or sheet that shows one.
    EXPECT_FALSE(mapsLibrary("libqtquickcontrols2basicstyleplugin"));
    app.tap(QStringLiteral("cardPrimary"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("learnSessionScreen")));
    EXPECT_EQ(app.answerCardsUntilEnd(), 6);
    app.tap(QStringLiteral("homeButton"));

    // The home: two days in a row, and the learnt cards.
    ASSERT_TRUE(app.waitFor(QStringLiteral("streakText")));
    EXPECT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("streakText")).contains(QLatin1Char('2')); }))
        << qPrintable(app.textOf(QStringLiteral("streakText")));
    // The progress tab: the same streak, six known cards.
    app.tap(QStringLiteral("tab_3"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("progressScreen")));
    ASSERT_TRUE(app.waitFor(QStringLiteral("streakCard")));
    app.stop();

    // The course database: the six cards answered once more and due again later; today's
    // statistics count them.
    EXPECT_EQ(app.scalar(QStringLiteral("en"), QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE reponseNb = 2 AND due > %1").arg(todaySeconds)), 6);
    EXPECT_EQ(app.scalar(QStringLiteral("en"), QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE due <= %1").arg(todaySeconds)), 0);
    EXPECT_EQ(app.scalar(QStringLiteral("en"), QStringLiteral("SELECT MAX(CAST(value AS INTEGER)) FROM stat WHERE name = 'nbCardReviewed' AND date > %1")
                                                  .arg(yesterdayMs + 3600000)),
              6);
}
