// A learner switches to another course and back: the other course is downloaded and becomes
// the current one, and coming back finds the first course's progress as it was.

#include "journeys/journey_app.h"

#include <gtest/gtest.h>

using tolva::journey::JourneyApp;

TEST(SwitchCourseJourney, SwitchingCourseAndBackLosesNothing)
{
    JourneyApp app;
    app.publishCourse(QStringLiteral("es"), QStringLiteral("fr"),
                      {{QStringLiteral("hola"), QStringLiteral("bonjour")},
                       {QStringLiteral("gracias"), QStringLiteral("merci")},
                       {QStringLiteral("adiós"), QStringLiteral("au revoir")},
                       {QStringLiteral("por favor"), QStringLiteral("s'il te plaît")}});
    app.seedReturningLearner();
    // The English course holds the progress of earlier days.
    app.installWithoutWindow();
    const qint64 now = app.clock().nowMs();
    app.seedLearntCards(QStringLiteral("en"), 6, now - 2 * 86400000LL, now + 3 * 86400000LL);
    const QString progressSql = QStringLiteral("SELECT card_id, reponseNb, due, tState FROM card_stat ORDER BY card_id");
    const auto englishBefore = app.query(QStringLiteral("en"), progressSql);
    ASSERT_EQ(englishBefore.size(), 6u);

    app.start();
    ASSERT_TRUE(app.waitFor(QStringLiteral("learnedKpi")));
    EXPECT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("learnedKpi")).contains(QLatin1Char('6')); }))
        << qPrintable(app.textOf(QStringLiteral("learnedKpi")));

    // To Spanish, through the learning-language sheet of the home: downloaded, installed, and
    // the home now shows a course with nothing learnt yet.
    app.tap(QStringLiteral("targetLanguageButton"));
    app.tap(QStringLiteral("languagePill_es"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("languageSheetPills"), 30000)) << qPrintable(app.describeScreen());
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    EXPECT_TRUE(app.waitUntil([&] { return !app.textOf(QStringLiteral("learnedKpi")).contains(QLatin1Char('6')); }))
        << qPrintable(app.textOf(QStringLiteral("learnedKpi")));

    // The interface language's leg of this journey needs the preferences screen
    // ("/settings/preferences", its interface-language drop-down); it is added with that screen.

    // And back to English: the six learnt cards are there again.
    app.tap(QStringLiteral("targetLanguageButton"));
    app.tap(QStringLiteral("languagePill_en"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("languageSheetPills"), 30000)) << qPrintable(app.describeScreen());
    EXPECT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("learnedKpi")).contains(QLatin1Char('6')); }))
        << qPrintable(app.textOf(QStringLiteral("learnedKpi")));
    app.stop();

    // Each course keeps its own database; nothing of the English progress changed, and the
    // Spanish course holds the downloaded cards.
    EXPECT_EQ(app.query(QStringLiteral("en"), progressSql), englishBefore);
    EXPECT_EQ(app.scalar(QStringLiteral("es"), QStringLiteral("SELECT COUNT(*) FROM card WHERE id BETWEEN 500001 AND 500004")), 4);
    EXPECT_EQ(app.scalar(QStringLiteral("es"), QStringLiteral("SELECT COUNT(*) FROM card_stat")), 0);
}
