/*
 * Tests the support-chat feature. buildCrispSessionData turns the app config, a time, a language
 * pair, a specialisation and a chat topic into key/value texts and segments. openCrispSupport
 * reads the course database, the keychain-backed store and a chat client through a provider
 * container. It then opens the chat or the help centre and records a review signal. A recording
 * client stands in for the service, and a fake clock pins every time. The last test drives
 * WebSupportChatClient against a local HTTP server to check the address, the injected session
 * script and the unavailable errors.
 */
#include "core/clock.h"
#include "features/course_database/db_holder.h"
#include "features/device_settings/global_param_store.h"
#include "features/crisp_support/crisp_support.h"
#include "features/crisp_support/support_chat_view.h"
#include "support/course_db.h"
#include "support/local_content_store.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// A single fixed instant feeds the fake clock, the expected report_id and the expected
// review-signal time.
const QDateTime supportTestNow = QDateTime(QDate(2026, 5, 4), QTime(9, 30, 15, 250), Qt::UTC);

// The first field is the website id passed to every chat call, "11.17" becomes tolva_version, 36
// becomes build_number and the edition becomes type_version.
CrispSupportConfig supportTestConfig(QString edition = QStringLiteral("-lite"))
{
    return CrispSupportConfig{"5c1e9a72-0b4d-4f38-a6e1-d27c90b3f845", "11.17", 36, std::move(edition), {}, {}};
}

// What the support service was asked.
class RecordingSupportChat final : public SupportChatClient {
public:
    // The call is recorded before any failure is rethrown, so a failed opening still shows in
    // `calls`.
    QCoro::Task<void> openChat(QString websiteId, std::optional<QString> user) override
    {
        calls.push_back(QStringLiteral("chat ") + websiteId + QLatin1Char(' ') + user.value_or(QStringLiteral("<anonymous>")));
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    void setSessionText(const QString &key, const QString &value) override { texts.emplace_back(key, value); }
    void setSessionSegments(const QStringList &s) override { segments = s; }
    QCoro::Task<void> openHelpdesk(QString websiteId) override
    {
        calls.push_back(QStringLiteral("helpdesk ") + websiteId);
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    std::vector<QString> calls;
    std::vector<std::pair<QString, QString>> texts;
    QStringList segments;
    // When set, openChat and openHelpdesk both throw it after recording the call.
    std::exception_ptr failure;
};

class OpenCrispSupportTest : public ::testing::Test {
protected:
    // The fake clock is installed for each test and removed afterwards, so the clock-dependent
    // values stay fixed.
    void SetUp() override { Clock::setInstance(std::make_shared<FakeClock>(supportTestNow.toMSecsSinceEpoch())); }
    void TearDown() override { Clock::setInstance(nullptr); }

    // Returns the first session text set under `key`, or "<absent>" when it was never set.
    QString value(const QString &key) const
    {
        for (const auto &[k, v] : chat->texts)
            if (k == key)
                return v;
        return QStringLiteral("<absent>");
    }

    CourseDb course;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<GlobalParamStore> store = std::make_shared<GlobalParamStore>(keychain);
    std::shared_ptr<RecordingSupportChat> chat = std::make_shared<RecordingSupportChat>();
    // openCrispSupport resolves the database, the param store and the chat client through these
    // overrides.
    ProviderContainer container{{appDatabaseProvider.overrideWithValue(course.db),
                                 globalParamStoreProvider.overrideWithValue(store),
                                 supportChatClientProvider.overrideWithValue(chat)}};
    QObject screen;
};

} // namespace

// Each case fixes the expected texts in order. type_version is the specialisation followed by the
// edition, for example "varco" + "-lite" = "varco-lite". It is left out entirely when both are
// empty, and the segments then hold only "en". Missing card fields and a missing request appear as
// "-".
TEST(CrispSessionData, TextsAndSegmentsPerCourseAndTopic)
{
    struct Case {
        const char *name;
        QString edition;
        QString specialization;
        CrispChatTopic topic;
        std::vector<std::pair<QString, QString>> data;
        QStringList segments;
    };
    const QString reportId = QStringLiteral("2026-05-04T09:30:15.250Z");
    const std::vector<Case> cases = {
        {"about screen", "-lite", "", {},
         {{"tolva_version", "11.17"}, {"build_number", "36"}, {"original", "en"}, {"translation", "fr"},
          {"type_version", "-lite"}, {"card_id", "-"}, {"card_original", "-"}, {"card_translation", "-"},
          {"request", "-"}, {"report_id", reportId}},
         {"en", "-lite"}},
        {"reported card on a specialised course", "-lite", "varco", {"812", "la casa", "the house", ""},
         {{"tolva_version", "11.17"}, {"build_number", "36"}, {"original", "en"}, {"translation", "fr"},
          {"type_version", "varco-lite"}, {"card_id", "812"}, {"card_original", "la casa"},
          {"card_translation", "the house"}, {"request", "-"}, {"report_id", reportId}},
         {"en", "varco-lite"}},
        {"standard course without edition label", "", "", {std::nullopt, std::nullopt, std::nullopt, "account_deletion"},
         {{"tolva_version", "11.17"}, {"build_number", "36"}, {"original", "en"}, {"translation", "fr"},
          {"card_id", "-"}, {"card_original", "-"}, {"card_translation", "-"}, {"request", "account_deletion"},
          {"report_id", reportId}},
         {"en"}},
    };
    for (const auto &c : cases) {
        // The time is passed in local time, yet report_id is expected in UTC with milliseconds and
        // a trailing Z.
        const auto session = buildCrispSessionData(supportTestConfig(c.edition), supportTestNow.toLocalTime(), "fr",
                                                   c.specialization, c.topic);
        EXPECT_EQ(session.data, c.data) << c.name;
        EXPECT_EQ(session.segments, c.segments) << c.name;
    }
}

TEST_F(OpenCrispSupportTest, ALearnerWithoutAccountChatsAnonymouslyWithTheSessionData)
{
    // With no account email in the keychain, the chat user is "<anonymous>". The card fields
    // passed in reach the session texts.
    await(openCrispSupport(&screen, &container, {.cardId = "812", .cardOriginal = "la casa", .cardTranslation = "the house"}));
    EXPECT_EQ(chat->calls, std::vector<QString>{"chat 5c1e9a72-0b4d-4f38-a6e1-d27c90b3f845 <anonymous>"});
    EXPECT_EQ(value("card_id"), QStringLiteral("812"));
    EXPECT_EQ(value("card_translation"), QStringLiteral("the house"));
    EXPECT_EQ(value("translation"), QStringLiteral("en"));
    EXPECT_EQ(chat->segments, (QStringList{"en", "-lite"}));
    // The review-signal write is checked only after pending events run. The stored value is the
    // fake clock's time in milliseconds since the epoch.
    processEvents();
    // The opening counts as a support contact for the review prompt.
    EXPECT_EQ(keychain->items["review_signal_support_at"], QString::number(supportTestNow.toMSecsSinceEpoch()));
}

TEST_F(OpenCrispSupportTest, TheAccountEmailBecomesTheChatUser)
{
    // The stored account email is passed as the chat user. No card is given, so card_id is "-".
    keychain->items["account_email"] = "ana@x.fr";
    await(openCrispSupport(&screen, &container));
    EXPECT_EQ(chat->calls, std::vector<QString>{"chat 5c1e9a72-0b4d-4f38-a6e1-d27c90b3f845 ana@x.fr"});
    EXPECT_EQ(value("card_id"), QStringLiteral("-"));
}

TEST_F(OpenCrispSupportTest, WithoutContactFormTheHelpCentreOpensAndStillCounts)
{
    // With the contact form off, only the help centre is opened and no session text is set, yet
    // the review signal is still written.
    await(openCrispSupport(&screen, &container, {.contactForm = false}));
    EXPECT_EQ(chat->calls, std::vector<QString>{"helpdesk 5c1e9a72-0b4d-4f38-a6e1-d27c90b3f845"});
    EXPECT_TRUE(chat->texts.empty());
    processEvents();
    EXPECT_FALSE(keychain->items["review_signal_support_at"].isEmpty());
}

// Only a SupportChatUnavailable failure while the caller still exists raises the counter to 1. A
// StateError raises nothing, and in no case does awaiting openCrispSupport throw here.
TEST_F(OpenCrispSupportTest, OnlyAnUnavailableServiceWithTheCallerAliveRaisesTheNotice)
{
    struct Case {
        const char *name;
        std::exception_ptr failure;
        bool callerAlive;
        int notices;
    };
    const std::vector<Case> cases = {
        {"unavailable", std::make_exception_ptr(SupportChatUnavailable("down")), true, 1},
        {"unavailable after the caller left", std::make_exception_ptr(SupportChatUnavailable("down")), false, 0},
        {"another failure", std::make_exception_ptr(StateError("broken")), true, 0},
    };
    for (const auto &c : cases) {
        // A new container per case starts the notice counter at zero.
        ProviderContainer fresh{{appDatabaseProvider.overrideWithValue(course.db), globalParamStoreProvider.overrideWithValue(store),
                                 supportChatClientProvider.overrideWithValue(chat)}};
        chat->failure = c.failure;
        auto caller = std::make_unique<QObject>();
        // Resetting `caller` nulls this QPointer, which stands for a screen that went away while
        // the chat opened.
        QPointer<QObject> context = caller.get();
        if (!c.callerAlive)
            caller.reset();
        await(openCrispSupport(context, &fresh));
        EXPECT_EQ(fresh.read(supportUnavailableNoticesProvider), c.notices) << c.name;
    }
}

// The local server answers 200 on /chat and 503 on /help, and can later refuse connections.
TEST(WebSupportChatClient, OpensThePageWhenTheNetworkAnswersElseIsUnavailable)
{
    LocalContentStore server;
    ASSERT_TRUE(server.listen());
    server.setResponse("/chat", {200, "<html></html>"});
    server.setResponse("/help", {503, ""});
    auto view = std::make_shared<SupportChatView>();
    auto client = std::make_shared<WebSupportChatClient>(view, QUrl(server.url("/chat")), QUrl(server.url("/help")));

    CrispSessionData session{{{"original", "en"}, {"card_original", "</script>\u2028é"}}, {"en"}};
    await(launchCrispChat(client, "site-1", "a+b@x.fr", session));
    EXPECT_TRUE(view->shown());
    EXPECT_FALSE(view->helpdesk());
    EXPECT_EQ(view->address(), QUrl(server.url("/chat?website_id=site-1&user_email=a%2Bb%40x.fr")));
    EXPECT_EQ(server.requests().back().target, "/chat?website_id=site-1&user_email=a%2Bb%40x.fr");
    EXPECT_EQ(view->sessionScript(),
              QStringLiteral(R"(window.tolvaSupportSession = {"data":{"original":"en","card_original":"</script>\u2028\u00e9"},"segments":["en"]};)"));
    view->close();
    EXPECT_FALSE(view->shown());

    // Returns the type name of the error a task ends with, or "none" when it completes.
    const auto failureOf = [](QCoro::Task<void> task) {
        try {
            await(std::move(task));
        } catch (...) {
            return describeError(std::current_exception()).typeName;
        }
        return QStringLiteral("none");
    };
    // The help centre answers 503; then the server is gone.
    EXPECT_EQ(failureOf(client->openHelpdesk("site-1")), QStringLiteral("SupportChatUnavailable"));
    server.setRefuse(true);
    // A refused connection also ends in SupportChatUnavailable, and the view is not left shown.
    EXPECT_EQ(failureOf(launchCrispChat(client, "site-1", "", session)), QStringLiteral("SupportChatUnavailable"));
    EXPECT_FALSE(view->shown());
    server.setRefuse(false);
    // Anonymous: no user in the address.
    await(client->openChat("site-1", std::nullopt));
    EXPECT_EQ(view->address().query(), QStringLiteral("website_id=site-1"));
    // setSessionText is called inside a coroutine so an empty-key error is seen through the task.
    // An empty key gives ArgumentError.
    EXPECT_EQ(failureOf([](std::shared_ptr<WebSupportChatClient> c) -> QCoro::Task<void> {
                  c->setSessionText("", "x");
                  co_return;
              }(client)),
              QStringLiteral("ArgumentError"));
}
