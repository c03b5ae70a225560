// A new learner opens the application for the first time on an empty device: accepts the
// privacy choice, answers the onboarding's questions, creates an account, answers the reminder
// question, and finishes the first session of the learning path from the home card.

#include "journeys/journey_app.h"
#include "features/onboarding/onboarding_keys.h"
#include "features/privacy/privacy_choice_keys.h"

#include "features/product/course.h"
#include "features/device_settings/global_param_store.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using tolva::journey::JourneyApp;

TEST(FirstStartJourney, FromPrivacyThroughOnboardingToTheFirstFinishedSession)
{
    JourneyApp app;
    const QString email = QStringLiteral("lea.martin@example.test");
    const QString password = QStringLiteral("tulipe-bleue-42");
    app.start();

    // The consent screen comes first on a fresh installation.
    app.tap(QStringLiteral("privacyAcceptAll"));

    // The wizard: welcome, the course (the shipped English course), objective, reassurance,
    // daily time, level, recap, why.
    app.tap(QStringLiteral("onboardingStart"));
    app.tap(QStringLiteral("onboardingCourse_en"));
    app.tap(QStringLiteral("onboardingObjective_travel"));
    app.tap(QStringLiteral("onboardingReassuranceNext"));
    app.tap(QStringLiteral("onboardingDaily_10"));
    app.tap(QStringLiteral("onboardingLevel_a1"));
    // The recap shows the answers.
    ASSERT_TRUE(app.waitFor(QStringLiteral("onboardingRecap_level")));
    EXPECT_TRUE(app.textOf(QStringLiteral("onboardingRecap_level")).contains(QStringLiteral("A1")))
        << qPrintable(app.textOf(QStringLiteral("onboardingRecap_level")));
    app.tap(QStringLiteral("onboardingRecapNext"));
    app.tap(QStringLiteral("onboardingWhyNext"));

    // The account, on the harness's synchronisation server; the newsletter question that follows
    // an unticked box is answered "without".
    app.type(QStringLiteral("onboardingFirstName"), QStringLiteral("Léa"));
    app.type(QStringLiteral("onboardingEmail"), email);
    app.type(QStringLiteral("onboardingPassword"), password);
    app.tap(QStringLiteral("onboardingCreateAccount"));
    app.tap(QStringLiteral("newsletterContinueWithout"));

    // The reminder question, then the end of the wizard.
    app.tap(QStringLiteral("onboardingNotifContinue"));
    app.tap(QStringLiteral("onboardingDone"));

    // Home: the card opens the learning path over the cards proposed for a start.
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    // The card shows its step once the home has read the course.
    ASSERT_TRUE(app.waitUntil([&] { return !app.textOf(QStringLiteral("cardPrimary")).isEmpty(); }));
    app.tap(QStringLiteral("cardPrimary"));
    // Five cards are proposed; the learner keeps the first two (a short session).
    ASSERT_TRUE(app.waitFor(QStringLiteral("stackCard_4")));
    for (const char *tile : {"stackCard_4", "stackCard_3", "stackCard_2"})
        app.tap(QString::fromLatin1(tile));
    ASSERT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("learnButton")).endsWith(QStringLiteral("(2)")); }))
        << qPrintable(app.textOf(QStringLiteral("learnButton")));
    const QStringList kept = {app.textOf(QStringLiteral("stackCard_0")), app.textOf(QStringLiteral("stackCard_1"))};
    app.tap(QStringLiteral("learnButton"));

    // The practice steps (listen and repeat, memorise, write), each back on the path after its
    // last card; then the evaluation, which ends on the session's end view.
    const std::pair<const char *, const char *> practice[] = {{"listenRepeatBody", "nextButton"},
                                                              {"flashcardBody", "verdictRight"},
                                                              {"writingBody", "verdictRight"}};
    for (const auto &[body, verdict] : practice) {
        ASSERT_TRUE(app.waitFor(QStringLiteral("learningStepsScreen")));
        app.tap(QStringLiteral("nextButton"));
        ASSERT_TRUE(app.waitFor(QString::fromLatin1(body))) << qPrintable(app.describeScreen());
        ASSERT_TRUE(app.waitGone(QStringLiteral("learningStepsScreen")));
        EXPECT_EQ(app.answerCardsUntilShown(QStringLiteral("learningStepsScreen"), QString::fromLatin1(verdict)), 2) << body;
    }
    ASSERT_TRUE(app.waitFor(QStringLiteral("learningStepsScreen")));
    app.tap(QStringLiteral("nextButton"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("learnSessionScreen")));
    const int answered = app.answerCardsUntilEnd();
    EXPECT_EQ(answered, 2);
    app.tap(QStringLiteral("homeButton"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    app.stop();

    // The account exists on the server and its credentials are on the device.
    EXPECT_EQ(app.syncServer().accountCallCount(QStringLiteral("/account/createAccount")), 1);
    EXPECT_TRUE(app.syncServer().problems().isEmpty()) << qPrintable(app.syncServer().problems().join(QLatin1Char('\n')));
    EXPECT_EQ(app.keychain()->items[QStringLiteral("userPassword")], password);
    const tolva::GlobalParamStore store(app.keychain());
    EXPECT_EQ(tolva::test::await(store.accountEmail()), std::optional<QString>(email));
    EXPECT_TRUE(tolva::test::await(tolva::OnboardingKeys(store).onboardingDone()));
    EXPECT_TRUE(tolva::test::await(tolva::PrivacyChoiceKeys(store).privacyChoice()).has_value());

    // The course database: the onboarding's answers, and the session's cards learnt today with
    // the day's statistics.
    const QString en = QStringLiteral("en");
    const auto variable = [&](const char *name) {
        const auto rows = app.query(en, QStringLiteral("SELECT value FROM variable WHERE name = '%1'").arg(QLatin1String(name)));
        return rows.empty() ? QString() : rows.front().value(QStringLiteral("value")).toString();
    };
    EXPECT_EQ(variable("timeToSpendForDay"), QStringLiteral("10"));
    EXPECT_EQ(variable("learningObjective"), QStringLiteral("travel"));
    EXPECT_EQ(variable("Level"), QStringLiteral("2"));
    EXPECT_EQ(variable("wizard-shown"), QStringLiteral("true"));
    EXPECT_EQ(variable("userEmail"), email);
    // The two kept cards are learnt, seen first now (the clock stood still); the three left out
    // are set aside unanswered.
    const qint64 nowSeconds = app.clock().nowMs() / 1000;
    const auto learnt = app.query(en, QStringLiteral("SELECT c.original, s.firstViewTime, s.due FROM card_stat s "
                                                     "JOIN card c ON c.id = s.card_id WHERE s.reponseNb >= 1 ORDER BY s.card_id"));
    ASSERT_EQ(learnt.size(), 2u);
    for (const QVariantMap &card : learnt) {
        const QString original = card.value(QStringLiteral("original")).toString();
        EXPECT_TRUE(kept[0].contains(original) || kept[1].contains(original)) << qPrintable(original);
        EXPECT_EQ(card.value(QStringLiteral("firstViewTime")).toLongLong(), nowSeconds);
        EXPECT_GT(card.value(QStringLiteral("due")).toLongLong(), nowSeconds);
    }
    EXPECT_EQ(app.scalar(en, QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE reponseNb = 0 AND tState < 0")), 3);
    // The day's statistics count them.
    EXPECT_EQ(app.scalar(en, QStringLiteral("SELECT MAX(CAST(value AS INTEGER)) FROM stat WHERE name = 'nbCardKnown' AND date >= %1")
                                 .arg(app.clock().now().date().startOfDay().toMSecsSinceEpoch())),
              2);
    // Every folder and file the first start made (databases, settings, plan of reminders,
    // caches) is the learner's alone.
    const QStringList open = app.entriesOpenToOthers();
    EXPECT_TRUE(open.isEmpty()) << qPrintable(open.join(QLatin1Char('\n')));
}
