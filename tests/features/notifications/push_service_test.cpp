/*
 * Tests how push messages become actions: language topics, deeplinks, tapped-reminder payloads and
 * the foreground dialog's content. It also checks which addresses may be opened outside the
 * application, and how PushService behaves over a test course database and a fake messaging
 * object. The fixture's callbacks record each opened action, the stored deeplink at that moment,
 * and each foreground push. The last test sends pushes through a provider container and shows that
 * one is kept only while a ForegroundPushModel exists.
 */
#include "features/course_database/db_holder.h"
#include "features/notifications/foreground_push_model.h"
#include "features/notifications/push_service.h"
#include "features/onboarding_screens/onboarding_providers.h"
#include "features/privacy/privacy_provider.h"
#include "navigation/app_router.h"
#include "support/course_db.h"
#include "support/fake_platform_links.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;

namespace {
// Maps a null C string to an empty optional, so the case table can stand for a message with no
// data at all.
std::optional<QString> pushText(const char *s)
{
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

class PushServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The open callback reads the stored deeplink at the moment it runs, so a test can tell
        // whether the service removed it before or after performing the action.
        service = std::make_shared<PushService>(
            [this] { return std::make_shared<SettingsRepository>(course.db); }, messaging,
            [this](const PushAction &a) {
                opened.push_back(a);
                storedWhenOpened.push_back(course.localParam("deeplink_from_push_notif"));
            },
            [this](const ForegroundPush &p) { foreground.push_back(p); });
    }
    test::CourseDb course;
    PushMessagingPtr messaging = std::make_shared<PushMessaging>();
    PushServicePtr service;
    std::vector<PushAction> opened;
    std::vector<std::optional<QString>> storedWhenOpened;
    std::vector<ForegroundPush> foreground;
};
} // namespace

TEST(PushLinks, TopicsAndLinks)
{
    // "pt_BR" gives "lang_ptbr" and "EN" gives "lang_en". A code of only dashes gives no topic at
    // all.
    EXPECT_EQ(fcmLanguageTopic("pt_BR"), "lang_ptbr");
    EXPECT_EQ(fcmLanguageTopic("---"), std::nullopt);
    EXPECT_EQ(fcmLanguageTopic("EN"), "lang_en");

    struct Case {
        const char *raw;
        std::optional<PushAction> action;
    };
    const Case cases[] = {
        {nullptr, std::nullopt},
        {"  ", std::nullopt},
        {R"("https://quendrel.app/offer"|campaign 12)", PushAction::externalUrl("https://quendrel.app/offer")},
        {"app_deeplink://https://quendrel.app/news?evergreen=3", PushAction::externalUrl("https://quendrel.app/news")},
        {"app_deeplink://settings", std::nullopt},
        {"|https://quendrel.app", std::nullopt},
        {"/learn?mode=review", PushAction::location("/learn?mode=review")},
        {"//elsewhere.example/x", std::nullopt},
    };
    // The raw text, or "none" for null, is streamed in so a failure names its case.
    for (const auto &c : cases)
        EXPECT_EQ(resolveDeeplink(pushText(c.raw)), c.action) << (c.raw ? c.raw : "none");

    // Tapped reminders.
    EXPECT_EQ(resolveLocalNotificationPayload(QStringLiteral(R"({"url":"","target":"all","type":"EG"})")), std::nullopt);
    // Only a non-empty string "url" gives an action: an empty one, a number, text that is not JSON
    // and no payload all give nothing.
    EXPECT_EQ(resolveLocalNotificationPayload(QStringLiteral(R"({"url":"https://quendrel.app/v","type":"EG"})")),
              PushAction::externalUrl("https://quendrel.app/v"));
    EXPECT_EQ(resolveLocalNotificationPayload(QStringLiteral(R"({"url":3})")), std::nullopt);
    EXPECT_EQ(resolveLocalNotificationPayload(QStringLiteral("not json")), std::nullopt);
    EXPECT_EQ(resolveLocalNotificationPayload(std::nullopt), std::nullopt);

    // The foreground dialog's content.
    const QVariantMap link{{"external_link", " https://quendrel.app/a "}};
    // Title and link are trimmed. With no title, the trimmed body moves into the title and the
    // body is left empty. A blank title with no body gives no dialog, even with a link.
    EXPECT_EQ(foregroundPush(QStringLiteral(" Hello "), QStringLiteral("World"), link),
              (ForegroundPush{"Hello", QStringLiteral("World"), PushAction::externalUrl("https://quendrel.app/a")}));
    EXPECT_EQ(foregroundPush(std::nullopt, QStringLiteral(" Only a body "), {}), (ForegroundPush{"Only a body", std::nullopt, std::nullopt}));
    EXPECT_EQ(foregroundPush(QStringLiteral(" "), std::nullopt, link), std::nullopt);
}

TEST(PushLinks, OnlyWebAddressesLeaveTheApplication)
{
    auto opener = std::make_shared<test::RecordingUrlOpener>();
    UrlOpener::setInstance(opener);
    // Of these, only the https address and the http address with a host reach the opener.
    // Look-alike schemes, javascript, file, mailto and an http address without a host are all
    // dropped.
    for (const char *url : {"https://quendrel.app/a?b=1", "http://quendrel.app/", "httpx://quendrel.app/", "http-evil:run",
                            "javascript:alert(1)", "file:///etc/passwd", "http://", "mailto:someone@example.com"})
        performPushAction(PushAction::externalUrl(url), nullptr);
    // Runs pending events so that any queued open has reached the recorder before it is checked.
    test::processEvents();
    // Clears the global opener so that later tests do not record into this one.
    UrlOpener::setInstance(nullptr);
    EXPECT_EQ(opener->external, QStringList({"https://quendrel.app/a?b=1", "http://quendrel.app/"}));
}

TEST_F(PushServiceTest, TheLanguageTopicMovesOnceAndFailuresAreRetried)
{
    test::await(service->syncLanguageTopic("en"));
    test::await(service->syncLanguageTopic("en"));
    // A second sync with the same language changes nothing, and exactly one language topic sits
    // beside "all".
    EXPECT_EQ(messaging->topics(), QStringList({"all", "lang_en"}));
    test::await(service->syncLanguageTopic("fr"));
    EXPECT_EQ(messaging->topics(), QStringList({"all", "lang_fr"}));
    EXPECT_EQ(course.localParam("fcm_lang_topic"), "lang_fr");

    // The failed move leaves "lang_fr" stored, so the next sync to "de" tries again instead of
    // counting it as done.
    messaging->failNextTopicCall("offline");
    test::await(service->syncLanguageTopic("de"));
    EXPECT_EQ(course.localParam("fcm_lang_topic"), "lang_fr") << "the previous topic stays stored";
    test::await(service->syncLanguageTopic("de"));
    EXPECT_EQ(course.localParam("fcm_lang_topic"), "lang_de");
    EXPECT_EQ(messaging->topics(), QStringList({"all", "lang_de"}));
}

TEST_F(PushServiceTest, AnOpenedMessageStoresItsLinkThenRemovesItBeforeTheAction)
{
    test::await(service->init());
    messaging->deliverOpened(PushMessage{"m1", std::nullopt, std::nullopt,
                                         {{"data", R"("https://quendrel.app/offer"|x)"}, {"external_link", "https://quendrel.app/ext"}}});
    ASSERT_TRUE(test::processUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[0], PushAction::externalUrl("https://quendrel.app/ext"));
    EXPECT_EQ(opened[1], PushAction::externalUrl("https://quendrel.app/offer"));
    EXPECT_EQ(storedWhenOpened[1], std::nullopt) << "removed before the action runs";

    // A link that leads nowhere is removed all the same.
    test::await(service->handleMessage(PushMessage{"m2", std::nullopt, std::nullopt, {{"data", "app_deeplink://settings"}}}));
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(course.localParam("deeplink_from_push_notif"), std::nullopt);

    // A link still stored when the application stopped is performed by the next start.
    course.exec("INSERT INTO local_param (name, value) VALUES ('deeplink_from_push_notif', 'https://quendrel.app/left')");
    test::await(service->init());
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], PushAction::externalUrl("https://quendrel.app/left"));
    test::await(service->consumePendingDeeplink());
    EXPECT_EQ(opened.size(), 3u) << "at most once";
}

TEST_F(PushServiceTest, ForegroundMessagesAskForTheDialogOrOpenAtOnce)
{
    test::await(service->init());
    messaging->deliverForeground(PushMessage{"m3", QStringLiteral("Title"), QStringLiteral("Body"), {}});
    // A message carrying only a link and no text skips the dialog and opens at once.
    messaging->deliverForeground(PushMessage{"m4", std::nullopt, std::nullopt, {{"external_link", "https://quendrel.app/now"}}});
    test::processEvents();
    ASSERT_EQ(foreground.size(), 1u);
    EXPECT_EQ(foreground[0].title, "Title");
    EXPECT_EQ(opened, std::vector<PushAction>{PushAction::externalUrl("https://quendrel.app/now")});
}

TEST(ForegroundPushDialog, ShowsWithAndWithoutAnActionWhileTheShellIsThere)
{
    test::CourseDb course;
    ProviderContainer c({appRouterOverride(), databaseHolderProvider.overrideWith([&course] { return std::make_unique<DbHolder>(course.db); })});
    c.readNotifier(privacyProvider).set(PrivacyChoice{});
    c.readNotifier(onboardingDoneProvider).set(true);
    auto router = c.read(appRouterProvider);

    // No ForegroundPushModel exists yet, so the push is dropped and the provider stays empty.
    showForegroundPush(ForegroundPush{"Lost", std::nullopt, std::nullopt}, c);
    EXPECT_EQ(c.read(foregroundPushProvider), std::nullopt) << "no shell to show it";

    {
        ForegroundPushModel model(nullptr, &c);
        showForegroundPush(ForegroundPush{"News", QStringLiteral("Read on"), PushAction::location("/learn?mode=review")}, c);
        test::processEvents();
        EXPECT_TRUE(model.showing());
        EXPECT_EQ(model.title(), "News");
        EXPECT_EQ(model.body(), "Read on");
        EXPECT_TRUE(model.hasAction());
        // A true answer closes the dialog and performs the action, which moves the router.
        model.answer(true);
        test::processEvents();
        EXPECT_FALSE(model.showing());
        EXPECT_EQ(router->location(), "/learn?mode=review") << "more info performs the action";

        router->go("/");
        showForegroundPush(ForegroundPush{"Hello", std::nullopt, std::nullopt}, c);
        test::processEvents();
        EXPECT_TRUE(model.showing());
        EXPECT_FALSE(model.hasAction());
        EXPECT_EQ(model.body(), "");
        // An empty answer closes the dialog without an action, and the router stays at "/".
        model.answer(QVariant());
        test::processEvents();
        EXPECT_FALSE(model.showing());
        EXPECT_EQ(router->location(), "/");
    }
    // The model's scope has ended, so pushes are dropped again.
    showForegroundPush(ForegroundPush{"Gone", std::nullopt, std::nullopt}, c);
    EXPECT_EQ(c.read(foregroundPushProvider), std::nullopt) << "the shell went away";
}
