// One learner, two devices: the first creates the account, learns and makes a card of its own;
// the second signs in, learns and makes a card of its own while its exchange fails; both
// synchronise until each holds every answer, both cards, the day's figures and the time spent
// on both. Then the second moves to another course and opens its settings and its account, and
// both start again. Once with a keyring on both devices, once without one on the first: there
// the password serves the run that typed it, and a later start asks for it where the learner
// synchronises.

#include "journeys/journey_app.h"

#include "features/sync/sync_controller.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <map>
#include <set>

using tolva::journey::JourneyApp;

namespace {

const QString kEmail = QStringLiteral("lea.martin@example.test");
const QString kPassword = QStringLiteral("tulipe-bleue-42");
const QString kEn = QStringLiteral("en");

tolva::SyncControllerState controllerState(JourneyApp &app)
{
    tolva::ProviderContainer *c = app.container();
    return c ? c->read(tolva::syncControllerProvider) : tolva::SyncControllerState();
}

// Waits until the account has `count` cards answered at least once: the session's own
// synchronisation is done.
void waitForAnswersOnServer(JourneyApp &app, size_t count)
{
    const auto answered = [&] {
        size_t n = 0;
        for (const auto &[id, row] : app.syncServer().rows(kEmail, QStringLiteral("card_stat")))
            n += row.value("reponseNb", 0) >= 1 ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(app.waitUntil([&] { return answered() >= count && !controllerState(app).isLoading(); }, 30000)) << answered();
}

// A card of one's own from the explore tab, while the exchange that its saving asks for fails
// (the server out of reach).
void makeOwnCardOffline(JourneyApp &app, const QString &word, const QString &translation)
{
    const size_t before = app.syncServer().exchanges().size();
    app.syncServer().setUnreachable(true);
    app.makeOwnCard(word, translation);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(app.waitUntil([&] { return app.syncServer().exchanges().size() > before && !controllerState(app).isLoading(); }, 30000));
    EXPECT_EQ(app.syncServer().exchanges().back().status, 503);
    app.syncServer().setUnreachable(false);
    app.tap(QStringLiteral("tab_0"));
}


// A start that waits for its own synchronisation (a device that remembers the password).
void startAndSynchronise(JourneyApp &app)
{
    const size_t before = app.syncServer().exchanges().size();
    app.start();
    EXPECT_TRUE(app.waitUntil([&] { return app.syncServer().exchanges().size() > before && !controllerState(app).isLoading(); }, 30000))
        << "the start did not synchronise";
}

using Rows = std::vector<QVariantMap>;

// What two devices must agree on in a course: the answers, the own cards, the day's figures.
struct CourseState {
    Rows answers;
    Rows ownCards;
    std::map<QString, QString> figures; // "day name" -> value, for values above 0
    bool operator==(const CourseState &) const = default;
};

CourseState courseState(JourneyApp &app)
{
    CourseState s;
    s.answers = app.query(kEn, QStringLiteral("SELECT card_id, firstViewTime, interval, due, eFactor, reponseNb, successiveRep, nbOK, "
                                              "nbKO, tState, favourite FROM card_stat ORDER BY card_id"));
    s.ownCards = app.query(kEn, QStringLiteral("SELECT u.id, c.original, c.translation FROM user_card u JOIN card c ON c.id = u.id "
                                               "WHERE u.id > 90000000 ORDER BY u.id"));
    for (const QVariantMap &r : app.query(kEn, QStringLiteral("SELECT date, name, value FROM stat WHERE CAST(value AS INTEGER) > 0"))) {
        const QString day = QDateTime::fromMSecsSinceEpoch(r.value(QStringLiteral("date")).toLongLong()).date().toString(Qt::ISODate);
        const QString key = day + QLatin1Char(' ') + r.value(QStringLiteral("name")).toString();
        EXPECT_FALSE(s.figures.count(key)) << "two rows for " << qPrintable(key);
        s.figures[key] = r.value(QStringLiteral("value")).toString();
    }
    return s;
}

qint64 appTimeToday(JourneyApp &app)
{
    return app.scalar(kEn, QStringLiteral("SELECT COALESCE(SUM(CAST(value AS INTEGER)), 0) FROM stat WHERE name = 'dailyAppTime'"));
}

void oneLearnerTwoDevices(bool keyringOnFirst)
{
    JourneyApp app;
    // The course the second device moves to, in either interface language.
    for (const char *ui : {"fr", "en"})
        app.publishCourse(QStringLiteral("es"), QString::fromLatin1(ui),
                          {{QStringLiteral("hola"), QStringLiteral("bonjour")}, {QStringLiteral("gracias"), QStringLiteral("merci")}});
    // The learner thinks over each card: the clock moves, and the application counts its time.
    app.setThinkingTime(4000);

    // --- The first device: onboarding with a new account, a session, and a card of its own made
    // while its exchange fails.
    app.useDevice(QStringLiteral("first"), keyringOnFirst);
    app.start();
    app.onboardWithNewAccount(kEmail, kPassword);
    app.learnAFirstSession();
    waitForAnswersOnServer(app, 2);
    makeOwnCardOffline(app, QStringLiteral("an apple"), QStringLiteral("une pomme"));
    app.stop();
    const qint64 firstTime = appTimeToday(app);
    EXPECT_GT(firstTime, 0);

    // --- The second device, the same day: sign-in, a session, a card made while its exchange
    // fails: the same id as the first device's, which the account does not have yet.
    app.useDevice(QStringLiteral("second"));
    app.start();
    app.tap(QStringLiteral("privacyDeclineAll"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("onboardingWelcome")));
    app.tap(QStringLiteral("onboardingWelcomeLogin"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("onboardingLoginForm")));
    app.type(QStringLiteral("onboardingLoginEmail"), kEmail);
    app.type(QStringLiteral("onboardingLoginPassword"), kPassword);
    app.tap(QStringLiteral("onboardingSignIn"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("onboardingNotifications"), 30000))
        << qPrintable(app.textOf(QStringLiteral("onboardingLoginError")));
    app.tap(QStringLiteral("onboardingNotifLater"));
    app.tap(QStringLiteral("onboardingDone"));
    app.learnAFirstSession();
    waitForAnswersOnServer(app, 4);
    makeOwnCardOffline(app, QStringLiteral("a cat"), QStringLiteral("un chat"));
    app.stop();
    const qint64 secondTime = appTimeToday(app);
    EXPECT_GT(secondTime, 0);
    const QString ownIds = QStringLiteral("SELECT COUNT(*) FROM user_card WHERE id = 90000001");
    EXPECT_EQ(app.scalar(kEn, ownIds), 1) << "both devices numbered their card alike";

    // --- Each synchronises twice: at its start and by hand (the first device without a keyring
    // does not remember the password at a later start: the account screen asks for it).
    app.useDevice(QStringLiteral("first"), keyringOnFirst);
    if (keyringOnFirst)
        startAndSynchronise(app);
    else
        app.start();
    ASSERT_TRUE(app.synchroniseFromSettings(kPassword)) << qPrintable(app.describeScreen());
    ASSERT_TRUE(app.synchroniseFromSettings(kPassword)) << qPrintable(app.describeScreen());
    app.stop();

    app.useDevice(QStringLiteral("second"));
    startAndSynchronise(app);
    ASSERT_TRUE(app.synchroniseFromSettings(kPassword));
    const CourseState second = courseState(app);

    // The second device moves to Spanish, and opens its settings and its account there once
    // the new course had its first exchange.
    const size_t beforeSwitch = app.syncServer().exchanges().size();
    app.tap(QStringLiteral("targetLanguageButton"));
    app.tap(QStringLiteral("languagePill_es"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("languageSheetPills"), 30000)) << qPrintable(app.describeScreen());
    ASSERT_TRUE(app.waitUntil(
        [&] {
            const auto &all = app.syncServer().exchanges();
            return all.size() > beforeSwitch && all.back().request["info"]["lng"] == "es" && !controllerState(app).isLoading();
        },
        30000));
    app.tap(QStringLiteral("tab_4"));
    app.tap(QStringLiteral("plusSettings"));
    ASSERT_TRUE(app.waitSettled(QStringLiteral("settingsScreen")));
    EXPECT_EQ(app.textOf(QStringLiteral("accountEmailText")), kEmail);
    app.tap(QStringLiteral("openAccountButton"));
    ASSERT_TRUE(app.waitSettled(QStringLiteral("accountScreen")));
    EXPECT_EQ(app.textOf(QStringLiteral("accountEmail")), kEmail);
    EXPECT_FALSE(app.find(QStringLiteral("accountPasswordNeeded")));
    app.tap(QStringLiteral("appBarBack"));
    app.tap(QStringLiteral("appBarBack"));
    app.stop();
    // The English course's progress never reached the Spanish course.
    EXPECT_EQ(app.scalar(QStringLiteral("es"), QStringLiteral("SELECT COUNT(*) FROM card_stat WHERE reponseNb > 0")), 0);

    // --- Both start again.
    app.useDevice(QStringLiteral("first"), keyringOnFirst);
    if (keyringOnFirst) {
        startAndSynchronise(app);
    } else {
        app.start();
        ASSERT_TRUE(app.synchroniseFromSettings(kPassword));
    }
    app.stop();
    const CourseState first = courseState(app);
    app.useDevice(QStringLiteral("second"));
    app.start();
    ASSERT_TRUE(app.waitFor(QStringLiteral("nextStepHome")));
    app.stop();

    // Both devices hold the same answers (four cards learnt, two on each), both cards of their
    // own under two ids, and the day's figures with the time of both devices.
    EXPECT_EQ(first, second);
    int learnt = 0;
    for (const QVariantMap &answer : first.answers)
        learnt += answer.value(QStringLiteral("reponseNb")).toInt() >= 1 ? 1 : 0;
    EXPECT_EQ(learnt, 4) << "two cards learnt on each device";
    std::set<QString> words;
    std::set<qint64> ids;
    for (const QVariantMap &card : first.ownCards) {
        words.insert(card.value(QStringLiteral("original")).toString());
        ids.insert(card.value(QStringLiteral("id")).toLongLong());
    }
    EXPECT_EQ(words, (std::set<QString>{QStringLiteral("an apple"), QStringLiteral("a cat")}));
    EXPECT_EQ(ids.size(), 2u);
    const QString day = app.clock().now().date().toString(Qt::ISODate);
    const auto figure = [&](const char *name) {
        const auto it = first.figures.find(day + QLatin1Char(' ') + QLatin1String(name));
        return it == first.figures.end() ? QString() : it->second;
    };
    EXPECT_EQ(figure("dailyAppTime"), QString::number(firstTime + secondTime));
    EXPECT_GE(figure("nbCardKnown").toInt(), 4);
    EXPECT_TRUE(app.syncServer().problems().isEmpty()) << qPrintable(app.syncServer().problems().join(QLatin1Char('\n')));
}

} // namespace

TEST(TwoDevicesJourney, EverythingOfBothDevicesIsOnBoth)
{
    oneLearnerTwoDevices(true);
}

TEST(TwoDevicesJourney, WithoutAKeyringOnTheFirstDevice)
{
    oneLearnerTwoDevices(false);
}
