// A learner's own card across the account's ups and downs. First: signed in, they make a card
// and use the application; they sign out, correct the card and use it a little more, then sign
// in again to the same account: the account holds the card once, with the correction, and the
// day's time once. Second: a card made while the server is out of reach takes the id of another
// device's card; the card form is open on it when the exchange moves it to a free id, and the
// correction saved afterwards goes to the moved card, never over the other device's card.

#include "journeys/journey_app.h"

#include "core/async.h"
#include "features/sync/sync_controller.h"

#include <QDateTime>

#include <cstdlib>

#include <gtest/gtest.h>

using tolva::journey::JourneyApp;

namespace {

const QString kEmail = QStringLiteral("noe.petit@example.test");
const QString kPassword = QStringLiteral("citron-vert-7");
const QString kEn = QStringLiteral("en");

// The merge engine's mend of a sign-in again to the same account is in: the journey runs.
constexpr bool kSameAccountMendLanded = true;

tolva::SyncControllerState controllerState(JourneyApp &app)
{
    tolva::ProviderContainer *c = app.container();
    return c ? c->read(tolva::syncControllerProvider) : tolva::SyncControllerState();
}

bool waitForExchangesAfter(JourneyApp &app, size_t before)
{
    return app.waitUntil([&] { return app.syncServer().exchanges().size() > before && !controllerState(app).isLoading(); }, 30000);
}

void signedInLearner(JourneyApp &app)
{
    app.syncServer().addAccount(kEmail, kPassword, QStringLiteral("808"));
    app.syncServer().setUserApps(kEmail, nlohmann::ordered_json::array({{{"lng", "en"}, {"version", "12.1 (fr-en)"}, {"name", "tolva_en"}}}));
    app.seedReturningLearner();
    app.installWithoutWindow();
    app.seedSignedInAccount(kEn, kEmail, kPassword);
}

// The card form of an own card, opened from the search of the explore tab.
void openCardForm(JourneyApp &app, const QString &word)
{
    app.tap(QStringLiteral("tab_2"));
    app.tap(QStringLiteral("exploreSearch"));
    ASSERT_TRUE(app.waitFor(QStringLiteral("searchField")));
    app.type(QStringLiteral("searchField"), word);
    ASSERT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("searchResult_0")).contains(word); }))
        << qPrintable(app.describeScreen());
    app.tap(QStringLiteral("searchResult_0"));
    ASSERT_TRUE(app.waitSettled(QStringLiteral("cardDetailScreen"))) << qPrintable(app.describeScreen());
    app.tap(QStringLiteral("cardEdit"));
    ASSERT_TRUE(app.waitSettled(QStringLiteral("userCardFormScreen"))) << qPrintable(app.describeScreen());
    ASSERT_TRUE(app.waitUntil([&] { return app.textOf(QStringLiteral("userCardWord")) == word; }));
}

void openSettings(JourneyApp &app)
{
    app.tap(QStringLiteral("tab_4"));
    app.tap(QStringLiteral("plusSettings"));
    ASSERT_TRUE(app.waitSettled(QStringLiteral("settingsScreen")));
}

// The time of the day on the account, in seconds.
qint64 accountTimeToday(JourneyApp &app)
{
    const QDate today = app.clock().now().date();
    qint64 sum = 0;
    for (const auto &[id, row] : app.syncServer().rows(kEmail, QStringLiteral("stat"))) {
        if (row.value("name", std::string()) != "dailyAppTime" || !row.contains("date"))
            continue;
        if (QDateTime::fromMSecsSinceEpoch(row["date"].get<qint64>() - 1).date() == today)
            sum += QString::fromStdString(row.value("value", std::string("0"))).toLongLong();
    }
    return sum;
}

std::vector<nlohmann::ordered_json> accountCards(JourneyApp &app, const char *word)
{
    std::vector<nlohmann::ordered_json> out;
    for (const auto &[id, row] : app.syncServer().rows(kEmail, QStringLiteral("user_card"))) {
        if (row.value("en", std::string()) == word)
            out.push_back(row);
    }
    return out;
}

} // namespace

TEST(OwnCardsAcrossExchangesJourney, SignOutCorrectThenTheSameAccountKeepsOneCardAndTheTimeOnce)
{
    if (!kSameAccountMendLanded && !std::getenv("TOLVA_JOURNEY_UNMENDED"))
        GTEST_SKIP() << "waits for the merge engine's mend of a sign-in again to the same account";
    JourneyApp app;
    signedInLearner(app);
    size_t before = app.syncServer().exchanges().size();
    app.start();
    ASSERT_TRUE(waitForExchangesAfter(app, before)) << "the start did not synchronise";

    // A card of one's own, sent by the exchange its saving asks for; then ninety seconds of use.
    before = app.syncServer().exchanges().size();
    app.makeOwnCard(QStringLiteral("kitten"), QStringLiteral("chaton"));
    ASSERT_TRUE(waitForExchangesAfter(app, before));
    ASSERT_EQ(accountCards(app, "kitten").size(), 1u);
    app.clock().advance(90000);
    app.stop();
    before = app.syncServer().exchanges().size();
    app.start();
    ASSERT_TRUE(waitForExchangesAfter(app, before));
    const qint64 timeBefore = accountTimeToday(app);
    EXPECT_GE(timeBefore, 90);

    // Sign-out, a correction of the card, forty more seconds of use.
    openSettings(app);
    app.tap(QStringLiteral("signOutButton"));
    app.tap(QStringLiteral("confirmButton"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("signOutButton"))) << qPrintable(app.describeScreen());
    app.tap(QStringLiteral("appBarBack"));
    openCardForm(app, QStringLiteral("kitten"));
    app.type(QStringLiteral("userCardTranslation"), QStringLiteral("s"));
    app.tap(QStringLiteral("userCardSave"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("userCardFormScreen"))) << qPrintable(app.describeScreen());
    app.clock().advance(40000);
    app.stop();
    app.start();

    // The same account again, from the settings' sync button.
    openSettings(app);
    before = app.syncServer().exchanges().size();
    app.tap(QStringLiteral("syncNowButton"));
    ASSERT_TRUE(app.waitSettled(QStringLiteral("accountScreen"))) << qPrintable(app.describeScreen());
    app.type(QStringLiteral("accountEmailField"), kEmail);
    app.type(QStringLiteral("accountPasswordField"), kPassword);
    app.tap(QStringLiteral("accountConnectButton"));
    ASSERT_TRUE(waitForExchangesAfter(app, before));
    ASSERT_TRUE(controllerState(app).summary.has_value()) << qPrintable(app.describeScreen());
    app.stop();
    // And once more, as the next start does.
    before = app.syncServer().exchanges().size();
    app.start();
    ASSERT_TRUE(waitForExchangesAfter(app, before));
    app.stop();

    const auto cards = accountCards(app, "kitten");
    ASSERT_EQ(cards.size(), 1u) << "the corrected card came back as a second card";
    EXPECT_EQ(cards[0].value("fr", std::string()), "chatons");
    EXPECT_EQ(app.scalar(kEn, QStringLiteral("SELECT COUNT(*) FROM user_card WHERE en = 'kitten'")), 1);
    EXPECT_EQ(app.scalar(kEn, QStringLiteral("SELECT COUNT(*) FROM card WHERE original = 'kitten'")), 1);
    const qint64 timeAfter = accountTimeToday(app);
    EXPECT_GE(timeAfter, timeBefore + 40);
    EXPECT_LT(timeAfter, timeBefore + 90) << "the day's time was counted twice";
    const QDate today = app.clock().now().date();
    qint64 local = 0;
    for (const QVariantMap &r : app.query(kEn, QStringLiteral("SELECT date, value FROM stat WHERE name = 'dailyAppTime'"))) {
        if (QDateTime::fromMSecsSinceEpoch(r.value(QStringLiteral("date")).toLongLong() - 1).date() == today)
            local += r.value(QStringLiteral("value")).toLongLong();
    }
    EXPECT_EQ(local, timeAfter);
    EXPECT_TRUE(app.syncServer().problems().isEmpty()) << qPrintable(app.syncServer().problems().join(QLatin1Char('\n')));
}

TEST(OwnCardsAcrossExchangesJourney, TheCardFormFollowsACardThatAnExchangeMoves)
{
    JourneyApp app;
    signedInLearner(app);
    // Another device of the account made its own card first, under the first free id.
    app.syncServer().putRow(kEmail, QStringLiteral("user_card"),
                            {{"id", 90000001}, {"en", "apple"}, {"fr", "pomme"}, {"category", "userCat_800"}, {"level", 1}});
    // Out of reach: this device numbers its card alike.
    app.syncServer().setUnreachable(true);
    app.start();
    app.makeOwnCard(QStringLiteral("kitten"), QStringLiteral("chaton"));
    ASSERT_EQ(app.scalar(kEn, QStringLiteral("SELECT id FROM user_card WHERE en = 'kitten'")), 90000001);
    openCardForm(app, QStringLiteral("kitten"));

    // The server is back; an exchange runs (as the return to the foreground starts one) while the
    // form is open, and moves the card.
    app.syncServer().setUnreachable(false);
    const size_t before = app.syncServer().exchanges().size();
    tolva::startDetached(app.container()->readNotifier(tolva::syncControllerProvider).syncInBackground());
    ASSERT_TRUE(waitForExchangesAfter(app, before));
    const qint64 moved = app.scalar(kEn, QStringLiteral("SELECT id FROM user_card WHERE en = 'kitten'"));
    ASSERT_NE(moved, 90000001);
    ASSERT_TRUE(app.find(QStringLiteral("userCardFormScreen")));

    const size_t beforeSave = app.syncServer().exchanges().size();
    app.type(QStringLiteral("userCardTranslation"), QStringLiteral("s"));
    app.tap(QStringLiteral("userCardSave"));
    ASSERT_TRUE(app.waitGone(QStringLiteral("userCardFormScreen"))) << qPrintable(app.describeScreen());
    ASSERT_TRUE(waitForExchangesAfter(app, beforeSave));
    app.stop();

    // The other device's card is as it made it, here and on the account; the correction is on
    // the moved card.
    EXPECT_EQ(app.query(kEn, QStringLiteral("SELECT u.en, u.fr, c.original, c.translation FROM user_card u JOIN card c ON c.id = u.id "
                                            "WHERE u.id = 90000001")),
              (std::vector<QVariantMap>{{{QStringLiteral("en"), QStringLiteral("apple")},
                                         {QStringLiteral("fr"), QStringLiteral("pomme")},
                                         {QStringLiteral("original"), QStringLiteral("apple")},
                                         {QStringLiteral("translation"), QStringLiteral("pomme")}}}));
    EXPECT_EQ(app.scalar(kEn, QStringLiteral("SELECT COUNT(*) FROM user_card WHERE id = %1 AND fr = 'chatons'").arg(moved)), 1);
    const auto apple = accountCards(app, "apple");
    ASSERT_EQ(apple.size(), 1u);
    EXPECT_EQ(apple[0].value("fr", std::string()), "pomme");
    const auto cat = accountCards(app, "kitten");
    ASSERT_EQ(cat.size(), 1u);
    EXPECT_EQ(cat[0].value("fr", std::string()), "chatons");
    EXPECT_EQ(cat[0].value("id", qint64(0)), moved);
    EXPECT_TRUE(app.syncServer().problems().isEmpty()) << qPrintable(app.syncServer().problems().join(QLatin1Char('\n')));
}
