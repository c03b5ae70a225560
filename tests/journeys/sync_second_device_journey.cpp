// A learner who learnt cards on one device, signed in to their account, installs the application
// on another device, signs in there with their e-mail and password, and finds their progress: the
// first device's start-up synchronisation put it on the server, the sign-in brings it back.

#include "journeys/journey_app.h"

#include "features/sync/sync_controller.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using tolva::journey::JourneyApp;

TEST(SyncSecondDeviceJourney, SigningInOnAnotherDeviceBringsTheProgress)
{
    JourneyApp app;
    const QString email = QStringLiteral("lea.martin@example.com");
    const QString password = QStringLiteral("c0rrect horse");
    const QString en = QStringLiteral("en");
    app.syncServer().addAccount(email, password, QStringLiteral("4242"));
    // The account learns English, from French.
    const nlohmann::ordered_json englishCourse = {{"lng", "en"}, {"version", "12.1 (fr-en)"}, {"name", "tolva_en"}};
    app.syncServer().setUserApps(email, nlohmann::ordered_json::array({englishCourse}));

    // The first device: six cards learnt two days ago, due in three days, on a device signed in
    // to the account.
    app.seedReturningLearner();
    app.installWithoutWindow();
    const qint64 now = app.clock().nowMs();
    app.seedLearntCards(en, 6, now - 2 * 86400000LL, now + 3 * 86400000LL);
    app.seedSignedInAccount(en, email, password);
    const QString progressSql = QStringLiteral(
        "SELECT card_id, firstViewTime, interval, due, eFactor, reponseNb, successiveRep, nbOK, nbKO, tState, favourite "
        "FROM card_stat ORDER BY card_id");
    const auto firstProgress = app.query(en, progressSql);
    ASSERT_EQ(firstProgress.size(), 6u);

    // Its next start synchronises by itself and sends the progress to the account.
    bool synchronised = false;
    app.runWithoutWindowUntil([&] {
        tolva::ProviderContainer *c = app.container();
        const tolva::SyncControllerState state = c ? c->read(tolva::syncControllerProvider) : tolva::SyncControllerState();
        synchronised = state.summary.has_value();
        return synchronised || state.hasError();
    });
    ASSERT_TRUE(synchronised) << "the first device's start-up did not synchronise";
    ASSERT_TRUE(app.syncServer().problems().isEmpty()) << qPrintable(app.syncServer().problems().join(QLatin1Char('\n')));
    const auto onServer = app.syncServer().rows(email, QStringLiteral("card_stat"));
    ASSERT_EQ(onServer.size(), 6u);
    for (const auto &row : firstProgress) {
        const QString id = row.value(QStringLiteral("card_id")).toString();
        ASSERT_TRUE(onServer.count(id)) << qPrintable(id);
        const nlohmann::ordered_json &sent = onServer.at(id);
        EXPECT_EQ(sent.value("due", qint64(0)), row.value(QStringLiteral("due")).toLongLong()) << qPrintable(id);
        EXPECT_EQ(sent.value("reponseNb", qint64(0)), row.value(QStringLiteral("reponseNb")).toLongLong()) << qPrintable(id);
    }
    EXPECT_EQ(app.scalar(en, QStringLiteral("SELECT COUNT(*) FROM new_elem WHERE table_name = 'card_stat'")), 0) << "progress left unsent";

    // The second device: its own data folder and keychain. A learner who has an account says so
    // on the welcome page and signs in.
    app.useDataFolder(QStringLiteral("second"));
    app.useFreshKeychain();
    app.start();
    app.tap(QStringLiteral("privacyDeclineAll"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("onboardingWelcome")));
    app.tap(QStringLiteral("onboardingWelcomeLogin"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("onboardingLoginForm")));
    app.type(QStringLiteral("onboardingLoginEmail"), email);
    app.type(QStringLiteral("onboardingLoginPassword"), password);
    app.tap(QStringLiteral("onboardingSignIn"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("onboardingNotifications"), 30000))
        << qPrintable(app.textOf(QStringLiteral("onboardingLoginError")));
    app.tap(QStringLiteral("onboardingNotifLater"));
    // Signed in, not registered: greeted once, as someone who comes back (in French, the
    // course's translation).
    ASSERT_TRUE(app.waitFor(QStringLiteral("onboardingSuccessTitle")));
    EXPECT_EQ(app.textOf(QStringLiteral("onboardingSuccessTitle")), QStringLiteral("Tout est prêt\u00a0!"));
    EXPECT_EQ(app.textOf(QStringLiteral("onboardingSuccessSubtitle")), QStringLiteral("Content de te revoir\u00a0!"));
    app.tap(QStringLiteral("onboardingDone"));

    // The home and the progress tab count the six cards learnt on the other device (the first
    // figure that each shows).
    const auto firstFigureOf = [&](const QString &name) {
        static const QRegularExpression figure(QStringLiteral("\\d+"));
        return figure.match(app.textOf(name)).captured();
    };
    ASSERT_TRUE(app.waitFor(QStringLiteral("learnedKpi")));
    EXPECT_TRUE(app.waitUntil([&] { return firstFigureOf(QStringLiteral("learnedKpi")) == QLatin1String("6"); }))
        << qPrintable(app.textOf(QStringLiteral("learnedKpi")));
    app.tap(QStringLiteral("tab_3"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("knownCard")));
    EXPECT_TRUE(app.waitUntil([&] { return firstFigureOf(QStringLiteral("knownCard")) == QLatin1String("6"); }))
        << qPrintable(app.textOf(QStringLiteral("knownCard")));
    app.stop();

    // The second folder's course database holds the first one's progress, row for row, and the
    // account.
    EXPECT_EQ(app.query(en, progressSql), firstProgress);
    EXPECT_EQ(app.scalar(en, QStringLiteral("SELECT COUNT(*) FROM card WHERE card_stat_id IS NOT NULL")), 6);
    EXPECT_EQ(app.query(en, QStringLiteral("SELECT value FROM variable WHERE name = 'userEmail'")),
              (std::vector<QVariantMap>{{{QStringLiteral("value"), email}}}));
    EXPECT_TRUE(app.syncServer().problems().isEmpty()) << qPrintable(app.syncServer().problems().join(QLatin1Char('\n')));
}
