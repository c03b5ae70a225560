// A learner changes account on a device whose exchange with the other account fails half-way:
// the device keeps its account and every row, and "Synchronize now" gives the first account
// nothing of the other. Then cards answered on two devices, each offline: the later answers stay
// on both and on the server, though the device of the earlier ones synchronises last.

#include "journeys/journey_app.h"

#include "features/sync/sync_controller.h"

#include <gtest/gtest.h>

#include <map>

using tolva::journey::JourneyApp;

namespace {

const QString kFirst = QStringLiteral("lea.martin@example.test");
const QString kOther = QStringLiteral("sam.dupont@example.test");
const QString kPassword = QStringLiteral("tulipe-bleue-42");
const QString kEn = QStringLiteral("en");
const QString kStatesSql = QStringLiteral("SELECT card_id, firstViewTime, interval, due, eFactor, reponseNb, successiveRep, nbOK, nbKO, tState "
                                          "FROM card_stat ORDER BY card_id");

tolva::SyncControllerState controllerState(JourneyApp &app)
{
    tolva::ProviderContainer *c = app.container();
    return c ? c->read(tolva::syncControllerProvider) : tolva::SyncControllerState();
}

// A run without the window whose start-up synchronisation ends well.
void synchroniseAtAStart(JourneyApp &app)
{
    bool synchronised = false;
    app.runWithoutWindowUntil([&] {
        const tolva::SyncControllerState state = controllerState(app);
        synchronised = state.summary.has_value();
        return synchronised || state.hasError();
    });
    ASSERT_TRUE(synchronised) << "the start-up did not synchronise";
}

// The account's rows of a table as the server holds them, as text.
std::map<QString, std::string> serverRows(JourneyApp &app, const QString &email, const char *table)
{
    std::map<QString, std::string> out;
    for (const auto &[key, row] : app.syncServer().rows(email, QString::fromLatin1(table)))
        out[key] = row.dump();
    return out;
}

// The answer figures of each state row: answers and interval (a whole interval travels as an
// integer).
QString figures(qint64 answers, double interval)
{
    return QStringLiteral("%1/%2").arg(answers).arg(QString::number(interval, 'g', 17));
}
std::map<QString, QString> serverStates(JourneyApp &app, const QString &email)
{
    std::map<QString, QString> out;
    for (const auto &[key, row] : app.syncServer().rows(email, QStringLiteral("card_stat")))
        out[key] = figures(row.value("reponseNb", qint64(0)), row.value("interval", 0.0));
    return out;
}
std::map<QString, QString> localStates(JourneyApp &app)
{
    std::map<QString, QString> out;
    for (const QVariantMap &row : app.query(kEn, kStatesSql))
        out[row.value(QStringLiteral("card_id")).toString()] =
            figures(row.value(QStringLiteral("reponseNb")).toLongLong(), row.value(QStringLiteral("interval")).toDouble());
    return out;
}

} // namespace

TEST(SwitchAndLaterAnswerJourney, AChangeOfAccountWhoseFollowUpFailsLeavesTheFirstAccount)
{
    JourneyApp app;
    app.syncServer().addAccount(kFirst, kPassword, QStringLiteral("41"));
    app.syncServer().addAccount(kOther, kPassword, QStringLiteral("42"));
    // The other account has a card of its own and time of its own.
    app.syncServer().putRow(kOther, QStringLiteral("user_card"),
                            {{"id", 90000005}, {"en", "the dog"}, {"fr", "le chien"}, {"category", "userCat_800"}, {"level", 1}});
    app.syncServer().putRow(kOther, QStringLiteral("variable"), {{"name", "TotalAppTime"}, {"value", "5000"}});

    // A device signed in to the first account, with six cards learnt and a card of its own.
    app.useDevice(QStringLiteral("only"));
    app.seedReturningLearner();
    app.installWithoutWindow();
    const qint64 now = app.clock().nowMs();
    app.seedLearntCards(kEn, 6, now - 2 * 86400000LL, now + 3 * 86400000LL);
    app.seedSignedInAccount(kEn, kFirst, kPassword);
    synchroniseAtAStart(app);
    app.start();
    app.makeOwnCard(QStringLiteral("the cat"), QStringLiteral("le chat"));
    ASSERT_TRUE(app.synchroniseFromSettings(kPassword));
    const auto firstCards = serverRows(app, kFirst, "user_card");
    const auto firstStates = serverRows(app, kFirst, "card_stat");
    const auto firstVariables = serverRows(app, kFirst, "variable");
    ASSERT_EQ(firstStates.size(), 7u) << "six learnt, and the own card's";
    const auto deviceStates = app.query(kEn, kStatesSql);

    // The account screen: change of account, then the other account's e-mail and password; the
    // first exchange applies, the follow-up is answered 500.
    app.tap(QStringLiteral("tab_4"));
    app.tap(QStringLiteral("plusSettings"));
    ASSERT_TRUE(app.waitSettled(QStringLiteral("settingsScreen")));
    app.tap(QStringLiteral("openAccountButton"));
    ASSERT_TRUE(app.waitSettled(QStringLiteral("accountScreen")));
    app.tap(QStringLiteral("accountChangeButton"));
    app.tap(QStringLiteral("confirmButton"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("accountSignInForm")));
    app.type(QStringLiteral("accountEmailField"), kOther);
    app.type(QStringLiteral("accountPasswordField"), kPassword);
    const size_t before = app.syncServer().exchanges().size();
    app.syncServer().queue({});
    app.syncServer().queue({.status = 500});
    app.tap(QStringLiteral("accountConnectButton"));
    ASSERT_TRUE(app.waitUntil([&] { return app.syncServer().exchanges().size() >= before + 2 && !controllerState(app).isLoading(); }, 30000));
    EXPECT_TRUE(controllerState(app).hasError());
    ASSERT_TRUE(app.waitFor(QStringLiteral("accountEmail")));
    EXPECT_EQ(app.textOf(QStringLiteral("accountEmail")), kFirst) << "the device keeps its account";
    // The screen's texts follow the controller's state from the event loop.
    EXPECT_TRUE(app.waitUntil([&] { return !app.textOf(QStringLiteral("accountError")).isEmpty(); }));

    // "Synchronize now": the first account, which gets nothing of the other.
    const size_t afterSwitch = app.syncServer().exchanges().size();
    app.tap(QStringLiteral("accountSyncButton"));
    ASSERT_TRUE(app.waitUntil([&] { return app.syncServer().exchanges().size() > afterSwitch && !controllerState(app).isLoading(); }, 30000));
    EXPECT_TRUE(controllerState(app).summary.has_value());
    EXPECT_EQ(app.syncServer().exchanges().back().request["info"]["userEmail"], kFirst.toStdString());
    app.tap(QStringLiteral("appBarBack"));
    app.tap(QStringLiteral("appBarBack"));
    app.stop();

    EXPECT_EQ(serverRows(app, kFirst, "user_card"), firstCards);
    EXPECT_EQ(serverRows(app, kFirst, "card_stat"), firstStates);
    // The other account's time is not the first's (shares and totals).
    for (const auto &[name, row] : app.syncServer().rows(kFirst, QStringLiteral("variable"))) {
        if (name == QLatin1String("TotalAppTime") || name.startsWith(QLatin1String("syncReceipt.share.")))
            EXPECT_LT(QString::fromStdString(row.value("value", std::string("0"))).toLongLong(), 5000) << qPrintable(name);
    }
    EXPECT_EQ(serverRows(app, kFirst, "variable").size(), firstVariables.size());
    EXPECT_EQ(app.query(kEn, kStatesSql), deviceStates);
    EXPECT_EQ(app.scalar(kEn, QStringLiteral("SELECT COUNT(*) FROM card WHERE original = 'the dog'")), 0);
    EXPECT_EQ(app.scalar(kEn, QStringLiteral("SELECT COUNT(*) FROM card WHERE original = 'the cat'")), 1);
    EXPECT_EQ(app.query(kEn, QStringLiteral("SELECT value FROM variable WHERE name = 'userEmail'")),
              (std::vector<QVariantMap>{{{QStringLiteral("value"), kFirst}}}));
    EXPECT_TRUE(app.syncServer().problems().isEmpty()) << qPrintable(app.syncServer().problems().join(QLatin1Char('\n')));
}

TEST(SwitchAndLaterAnswerJourney, ACardAnsweredOnTwoDevicesKeepsItsLaterAnswer)
{
    JourneyApp app;
    app.syncServer().addAccount(kFirst, kPassword, QStringLiteral("41"));
    app.setThinkingTime(4000);

    // The first device: six cards learnt yesterday, due this morning; its start sends them.
    app.useDevice(QStringLiteral("first"));
    app.seedReturningLearner();
    app.installWithoutWindow();
    const qint64 yesterday = app.clock().nowMs();
    app.advanceDays(1);
    const qint64 today = app.clock().nowMs() / 1000;
    app.seedLearntCards(kEn, 6, yesterday, (today - 1800) * 1000);
    app.seedSignedInAccount(kEn, kFirst, kPassword);
    synchroniseAtAStart(app);
    // The second device: signed in, its start brings the six states.
    app.useDevice(QStringLiteral("second"));
    app.seedReturningLearner();
    app.installWithoutWindow();
    app.seedSignedInAccount(kEn, kFirst, kPassword);
    synchroniseAtAStart(app);
    ASSERT_EQ(app.scalar(kEn, QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE reponseNb = 1")), 6);

    // Both offline: the first reviews the six cards "good"; ten minutes later the second finds
    // them difficult.
    app.syncServer().setUnreachable(true);
    const auto review = [&](const char *verdict) {
        app.start();
        ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
        app.tap(QStringLiteral("cardPrimary"));
        ASSERT_TRUE(app.waitFor(QStringLiteral("learnSessionScreen")));
        EXPECT_EQ(app.answerCardsUntilEnd(QString::fromLatin1(verdict)), 6);
        app.tap(QStringLiteral("homeButton"));
        app.stop();
    };
    app.useDevice(QStringLiteral("first"));
    review("btnGood");
    const auto firstAnswers = localStates(app);
    app.clock().advance(10 * 60000);
    app.useDevice(QStringLiteral("second"));
    review("btnDifficult");
    const auto laterAnswers = localStates(app);
    ASSERT_NE(firstAnswers, laterAnswers);

    // Back online: the device of the later answers synchronises first, the other last (the order
    // in which the last copy sent used to win); then the first again.
    app.syncServer().setUnreachable(false);
    synchroniseAtAStart(app);
    app.useDevice(QStringLiteral("first"));
    synchroniseAtAStart(app);
    EXPECT_EQ(localStates(app), laterAnswers) << "the first device takes the later answers";
    app.useDevice(QStringLiteral("second"));
    synchroniseAtAStart(app);
    EXPECT_EQ(localStates(app), laterAnswers);
    EXPECT_EQ(serverStates(app, kFirst), laterAnswers);
    // Both devices' answers count in the day's statistics: six reviewed on each.
    EXPECT_EQ(app.scalar(kEn, QStringLiteral("SELECT SUM(CAST(value AS INTEGER)) FROM stat WHERE name = 'nbCardReviewed' AND date > %1")
                                   .arg(today * 1000 - 3600000)),
              12);
    EXPECT_TRUE(app.syncServer().problems().isEmpty()) << qPrintable(app.syncServer().problems().join(QLatin1Char('\n')));
}
