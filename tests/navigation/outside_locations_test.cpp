/*
 * Checks that locations arriving from outside the app open screens only through the router's route
 * table and launch gate. Shared text goes through a HandoffReceiver into the SharedTextIntake
 * singleton, which opens the user-card form with the text as its word. A link stored by a push
 * notification is read back by the push service and matched like any other location. Each
 * container sets privacy and onboarding before the router is read, so the gate starts open.
 */
#include "features/course_database/db_holder.h"
#include "features/notifications/push_service.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_provider.h"
#include "features/sharing/handoff_receiver.h"
#include "features/sharing/shared_text_intake.h"
#include "navigation/app_router.h"
#include "support/course_db.h"
#include "support/qt_test_helpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;

// Shared text and push deep links open locations through the router's table and gate only.
TEST(OutsideLocations, SharedTextIsAWordNeverAPath)
{
    ProviderContainer c({appRouterOverride()});
    c.readNotifier(privacyProvider).set(PrivacyChoice{});
    c.readNotifier(onboardingDoneProvider).set(true);
    auto router = c.read(appRouterProvider);
    QTemporaryDir data;
    HandoffReceiver receiver(handoff::SharedGroup(QStringLiteral("group.test"), data.path()), QStringLiteral("test"));
    auto &intake = SharedTextIntake::instance();
    // The intake needs a router and a receiver before anything shared can open a page; it stays
    // tied to them until dispose.
    intake.start(router, &receiver);
    const auto share = [&](const QString &text) {
        intake.handleList(QString::fromUtf8(handoff::encodeList({{text, QStringLiteral("text/plain"), {}, {}, {}, handoff::SharedMediaType::text}})),
                          QStringLiteral("test"));
    };

    // Each text looks like a path, a query or a form-encoded value, and each must come back
    // unchanged as a word. "a/../../card/5?x=1&autotranslate=0#f" must neither open card 5 nor
    // turn autoTranslate off.
    for (const QString &text : {QStringLiteral("bonjour"), QStringLiteral("a/../../card/5?x=1&autotranslate=0#f"),
                               QStringLiteral("  l'été  "), QStringLiteral("C++"), QStringLiteral("1 + 1"), QStringLiteral("%2B+")}) {
        // Going home first means every share starts from the same stack.
        router->go(QStringLiteral("/"));
        share(text);
        ASSERT_NE(router->topPage(), nullptr);
        EXPECT_EQ(router->topPage()->screen, "UserCardFormScreen") << text.toStdString();
        // The word is the shared text trimmed, so "  l'été  " arrives as "l'été".
        EXPECT_EQ(router->topPage()->args.value("word").toString(), text.trimmed());
        EXPECT_TRUE(router->topPage()->args.value("autoTranslate").toBool());
    }

    // Before consent the gate keeps the learner on the consent screen.
    c.readNotifier(privacyProvider).set(std::nullopt);
    // Events are processed so the router sees the withdrawn consent before the next share.
    test::processEvents();
    share(QStringLiteral("mot"));
    EXPECT_EQ(router->location(), "/privacy");

    intake.dispose();
    // Consent is restored here so that staying on "/" below comes from the disposed intake, not
    // from the gate.
    c.readNotifier(privacyProvider).set(PrivacyChoice{});
    test::processEvents();
    router->go(QStringLiteral("/"));
    share(QStringLiteral("mot"));
    EXPECT_EQ(router->location(), "/") << "nothing opens once the intake is disposed";
}

TEST(OutsideLocations, PendingDeepLinkGoesThroughTheTable)
{
    test::CourseDb course;
    // The database is overridden so the push service reads its pending link from the test course
    // database.
    ProviderContainer c({appRouterOverride(), databaseHolderProvider.overrideWith([&course] { return std::make_unique<DbHolder>(course.db); })});
    c.readNotifier(privacyProvider).set(PrivacyChoice{});
    c.readNotifier(onboardingDoneProvider).set(true);
    auto router = c.read(appRouterProvider);
    auto push = c.read(pushServiceProvider);
    // INSERT OR REPLACE keeps a single pending link under that name, whatever was stored before.
    const auto storeLink = [&course](const QString &link) {
        course.exec(QStringLiteral("INSERT OR REPLACE INTO local_param (name, value) VALUES ('deeplink_from_push_notif', ?)"), {link});
    };

    storeLink(QStringLiteral("/learn?mode=review"));
    test::await(push->consumePendingDeeplink());
    EXPECT_EQ(router->location(), "/learn?mode=review");
    router->go(QStringLiteral("/"));
    // The link was consumed, so a second call finds nothing and the learner stays home.
    test::await(push->consumePendingDeeplink());
    EXPECT_EQ(router->location(), "/") << "a deep link is performed once";

    // "12abc" is not a numeric card id, so the table answers with the NotFound page, not a guess.
    storeLink(QStringLiteral("/card/12abc"));
    test::await(push->consumePendingDeeplink());
    EXPECT_EQ(router->topPage()->screen, "NotFound");
}
