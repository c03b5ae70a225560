/*
 * Drives the account server calls against a local HTTP server that answers each path with a canned
 * status and body, and records every request. accountCallOutcome runs a call to its end and
 * flattens either its value or its exception (type, text, status, missing-email flag) into one
 * struct, so each test is a table of cases compared field by field. accountFormFields decodes the
 * recorded bodies so the form fields and their order can be checked. The time-limit cases install
 * fake timers, hold the server's answer and step the clock by hand; TearDown puts the real timers
 * back.
 */
#include "core/clock.h"
#include "features/account/account_server_calls.h"
#include "support/local_content_store.h"
#include "support/qt_test_helpers.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// The outcome of one call: its value, or its exception's type, text and status.
template <class T>
struct AccountCallOutcome {
    // Empty when the call threw; the fields below are then filled from the exception.
    std::optional<T> value;
    QString errorType;
    QString message;
    std::optional<int> status;
    // Only a ThirdPartyAccountException sets this; every other outcome leaves it false.
    bool missingEmail = false;
};

// Rethrows to recover the concrete type. The third-party exception is caught first so its
// missing-email flag is kept; any other AccountCallError reports false. Anything else fills only
// the type name, leaving the message empty and the status unset.
template <class T>
void describeAccountCallError(AccountCallOutcome<T> &out, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ThirdPartyAccountException &e) {
        out = {std::nullopt, e.typeName(), e.text(), e.status(), e.missingEmail()};
    } catch (const AccountCallError &e) {
        out = {std::nullopt, e.typeName(), e.text(), e.status(), false};
    } catch (...) {
        out.errorType = describeError(std::current_exception()).typeName;
    }
}

// Runs the task to its end with await and keeps either its value or its described exception, so no
// exception reaches the test. T must not be void, since std::optional<void> is ill-formed.
template <class T>
AccountCallOutcome<T> accountCallOutcome(QCoro::Task<T> task)
{
    AccountCallOutcome<T> out;
    try {
        out.value = await(std::move(task));
    } catch (...) {
        describeAccountCallError(out, std::current_exception());
    }
    return out;
}

// The form fields of a recorded request, in the order sent.
std::vector<std::pair<QString, QString>> accountFormFields(const QByteArray &encoded)
{
    std::vector<std::pair<QString, QString>> fields;
    QByteArray plus = encoded;
    plus.replace('+', ' ');
    // queryItems keeps the order of the encoded body, so the tests compare field order too.
    for (const auto &[k, v] : QUrlQuery(QString::fromUtf8(plus)).queryItems(QUrl::FullyDecoded))
        fields.emplace_back(k, v);
    return fields;
}

class AccountServerCallsTest : public ::testing::Test {
protected:
    // listen picks the port that server.url builds addresses from, so servers can only be built
    // after it succeeds.
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        // The sync and utility bases differ, so each recorded path shows which base a call used.
        servers = AccountServers{QUrl(server.url("/sync")), QUrl(server.url("/utils/")), QStringLiteral("nobody@placeholder.test")};
    }
    // Runs even after a fatal assertion ends a test early, so a fake timer installed mid-test
    // never carries into the next test.
    void TearDown() override { Timers::setInstance(nullptr); }

    LocalContentStore server;
    AccountServers servers;
};

} // namespace

// Any 2xx answer counts as created. The account id is whatever follows a single colon, trimmed,
// and it is kept only when it is all ASCII digits. A 400 gives a result of false, and other
// statuses throw.
TEST_F(AccountServerCallsTest, AccountCreationStatusesAndBodies)
{
    struct Case {
        int status;
        QByteArray body;
        std::optional<RegistrationResult> result;
        QString message;
    };
    // Examples: "created: 77 \n" gives 77 after trimming; "a:1:2" has two colons and gives no id;
    // a non-ASCII digit is rejected as well.
    const std::vector<Case> cases = {
        {200, "uid:12345", RegistrationResult{true, QStringLiteral("12345")}, {}},
        {201, "created: 77 \n", RegistrationResult{true, QStringLiteral("77")}, {}},
        {200, "created", RegistrationResult{true, std::nullopt}, {}},
        {200, "uid:12ab", RegistrationResult{true, std::nullopt}, {}},
        {200, "uid:  ", RegistrationResult{true, std::nullopt}, {}},
        {299, "a:1:2", RegistrationResult{true, std::nullopt}, {}},
        {200, "uid:٣", RegistrationResult{true, std::nullopt}, {}},
        {400, "exists", RegistrationResult{false, std::nullopt}, {}},
        {500, "boom", std::nullopt, QStringLiteral("Création de compte refusée (HTTP 500)")},
        {404, "", std::nullopt, QStringLiteral("Création de compte refusée (HTTP 404)")},
    };
    for (const auto &c : cases) {
        // Clearing before each case leaves only the last case's request, the refused 404, for the
        // checks after the loop. This shows the form is sent the same way whatever the answer.
        server.clearRequests();
        server.setResponse("/sync/account/createAccount", {c.status, c.body});
        const auto out = accountCallOutcome(registerAccountOnServer(QStringLiteral("a+b@c.fr"), QStringLiteral("fr"), true,
                                                                    QStringLiteral("p&ss word"), QStringLiteral("iOS"), servers));
        EXPECT_EQ(out.value, c.result) << c.status << " " << c.body.constData();
        if (!c.result) {
            EXPECT_EQ(out.errorType, QStringLiteral("RegistrationException"));
            EXPECT_EQ(out.message, c.message);
            // The status is carried both in the exception's status and in its text.
            EXPECT_EQ(out.status, c.status);
        }
    }
    ASSERT_EQ(server.requests().size(), 1u);
    const auto &req = server.requests()[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/sync/account/createAccount");
    const std::vector<std::pair<QString, QString>> expected = {
        {"account", "a+b@c.fr"}, {"password", "p&ss word"}, {"platform", "iOS"}, {"language", "fr"}, {"isSendWelcomeEmail", "true"}};
    // The plus and the ampersand come back intact, so they were escaped in the body; the order of
    // the fields is checked as well.
    EXPECT_EQ(accountFormFields(req.body), expected);

    server.clearRequests();
    server.setResponse("/sync/account/createAccount", {200, "x:1"});
    await(registerAccountOnServer("a@b.c", "de", false, "p", "iOS", servers));
    // The welcome-mail flag is the last field, and it reads false when false is passed.
    EXPECT_EQ(accountFormFields(server.requests().at(0).body).back(), (std::pair<QString, QString>{"isSendWelcomeEmail", "false"}));
}

// A 2xx answer means yes only when the body, trimmed, is "yes" in any letter case; anything else,
// even empty, means no. Other statuses throw the password reset exception.
TEST_F(AccountServerCallsTest, AccountExistenceStatusesAndBodies)
{
    struct Case {
        int status;
        QByteArray body;
        std::optional<bool> exists;
    };
    const std::vector<Case> cases = {
        {200, " yes \n", true}, {200, "YES", true}, {202, "Yes", true}, {200, "no", false},
        {200, "", false},       {200, "yes!", false}, {200, "oui", false}, {503, "YES", std::nullopt},
    };
    for (const auto &c : cases) {
        server.clearRequests();
        server.setResponse("/sync/account/accountExists", {c.status, c.body});
        const auto out = accountCallOutcome(accountExists(QStringLiteral("a+b@c.fr"), servers));
        EXPECT_EQ(out.value, c.exists) << c.status << " " << c.body.constData();
        // Only the 503 case reaches this branch, hence the fixed message.
        if (!c.exists) {
            EXPECT_EQ(out.errorType, QStringLiteral("PasswordResetException"));
            EXPECT_EQ(out.message, QStringLiteral("Erreur serveur (HTTP 503)"));
        }
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].method, "GET");
        // The address is percent-encoded in the query, plus sign and at sign included.
        EXPECT_EQ(server.requests()[0].target, "/sync/account/accountExists?account=a%2Bb%40c.fr");
    }
}

// The reset is asked for only when the existence check answers yes. A no returns accountNotFound
// without a second request, and a failed check throws before any reset is sent.
TEST_F(AccountServerCallsTest, PasswordResetAsksForExistenceFirst)
{
    struct Case {
        int existsStatus;
        QByteArray existsBody;
        int resetStatus;
        std::optional<PasswordResetOutcome> outcome;
        QString message;
        int resetRequests;
    };
    const std::vector<Case> cases = {
        {200, "NO", 200, PasswordResetOutcome::accountNotFound, {}, 0},
        {200, "YES", 200, PasswordResetOutcome::sent, {}, 1},
        {200, "YES", 500, std::nullopt, QStringLiteral("Erreur serveur (HTTP 500)"), 1},
        {503, "", 200, std::nullopt, QStringLiteral("Erreur serveur (HTTP 503)"), 0},
    };
    for (const auto &c : cases) {
        server.clearRequests();
        server.setResponse("/sync/account/accountExists", {c.existsStatus, c.existsBody});
        // The reset's body is never read: bytes that are not valid UTF-8 leave the outcome
        // unchanged.
        server.setResponse("/sync/account/requestResetPassword", {c.resetStatus, "ignored \xff"});
        const auto out = accountCallOutcome(requestPasswordReset(QStringLiteral("me@x.fr"), servers));
        EXPECT_EQ(out.value, c.outcome) << c.existsBody.constData() << " " << c.resetStatus;
        if (!c.outcome) {
            EXPECT_EQ(out.errorType, QStringLiteral("PasswordResetException"));
            EXPECT_EQ(out.message, c.message);
        }
        EXPECT_EQ(server.requestCount("/sync/account/requestResetPassword"), c.resetRequests);
        if (c.resetRequests) {
            const auto &reset = server.requests().back();
            EXPECT_EQ(reset.method, "POST");
            // requests().back() is the reset, because the existence check was recorded before it.
            EXPECT_EQ(reset.body, "account=me%40x.fr");
        }
    }
}

// A 200 subscribes. A 400 makes a second request that updates the member's fields and reports that
// outcome. Any other status throws.
TEST_F(AccountServerCallsTest, NewsletterSubscriptionStatuses)
{
    const NewsletterContact contact{QStringLiteral("list-9"), QStringLiteral("ana@x.fr"), QStringLiteral("app"),
                                    QStringLiteral("de,it"), QStringLiteral("Ana \"A\"")};
    // The quotes in the first name are escaped inside the JSON, and the keys keep this order.
    const QString mergeFields =
        QStringLiteral(R"({"EMAIL":"ana@x.fr","TYPE":"app","FNAME":"Ana \"A\"","LANGUAGES":"de,it"})");
    struct Case {
        int status;
        int updateStatus;
        std::optional<NewsletterSubscriptionOutcome> outcome;
        int updates;
    };
    const std::vector<Case> cases = {
        {200, 200, NewsletterSubscriptionOutcome::subscribed, 0},
        {400, 200, NewsletterSubscriptionOutcome::alreadySubscribedAttributesUpdated, 1},
        // A failed update after a 400 goes unnoticed.
        {400, 500, NewsletterSubscriptionOutcome::alreadySubscribedAttributesUpdated, 1},
        {500, 200, std::nullopt, 0},
    };
    for (const auto &c : cases) {
        server.clearRequests();
        server.setResponse("/utils/account/subscribeNewsletter", {c.status, "{}"});
        server.setResponse("/utils/account/updateNewsletterMemberInfo", {c.updateStatus, ""});
        const auto out = accountCallOutcome(subscribeToNewsletter(contact, servers));
        EXPECT_EQ(out.value, c.outcome) << c.status;
        if (!c.outcome) {
            EXPECT_EQ(out.errorType, QStringLiteral("NewsletterSubscriptionException"));
            EXPECT_EQ(out.message, QStringLiteral("Inscription newsletter refusée (HTTP 500)"));
            EXPECT_EQ(out.status, 500);
        }
        // One request, plus the update when the subscription answered 400.
        ASSERT_EQ(server.requests().size(), 1u + c.updates);
        const std::vector<std::pair<QString, QString>> subscription = {
            {"listId", "list-9"},
            {"subscriptionParams", R"({"email_address":"ana@x.fr","double_optin":false,"send_welcome":true,)"
                                   R"("status":"subscribed","merge_fields":)" + mergeFields + "}"}};
        EXPECT_EQ(accountFormFields(server.requests()[0].body), subscription);
        if (c.updates) {
            const std::vector<std::pair<QString, QString>> update = {
                {"listId", "list-9"}, {"email_address", "ana@x.fr"}, {"merge_fields", mergeFields}};
            // The update goes to the utility base, like the subscription.
            EXPECT_EQ(server.requests()[1].path, "/utils/account/updateNewsletterMemberInfo");
            EXPECT_EQ(accountFormFields(server.requests()[1].body), update);
        }
    }
}

// For every call, a refused connection and an expired time limit both come out as that call's own
// exception type.
TEST_F(AccountServerCallsTest, NetworkFailuresAndTheTimeLimitGiveEachCallsOwnException)
{
    struct Call {
        QString type;
        std::function<QCoro::Task<void>(AccountServers)> run;
    };
    // Each entry wraps one call as a Task<void>, so the four different result types fit one table.
    const std::vector<Call> calls = {
        {"RegistrationException",
         [](AccountServers s) -> QCoro::Task<void> { co_await registerAccountOnServer("a@b.c", "fr", true, "secret", "iOS", s); }},
        {"PasswordResetException", [](AccountServers s) -> QCoro::Task<void> { co_await accountExists("a@b.c", s); }},
        {"PasswordResetException", [](AccountServers s) -> QCoro::Task<void> { co_await requestPasswordReset("a@b.c", s); }},
        {"NewsletterSubscriptionException",
         [](AccountServers s) -> QCoro::Task<void> { co_await subscribeToNewsletter({"l", "a@b.c", "t", "fr", "A"}, s); }},
    };
    for (const auto &call : calls) {
        server.setRefuse(true);
        // asBool gives the void task a value type, since AccountCallOutcome<void> would need
        // std::optional<void>.
        auto refused = accountCallOutcome(test::detail::asBool(call.run(servers)));
        EXPECT_EQ(refused.errorType, call.type);
        EXPECT_TRUE(refused.message.startsWith(QStringLiteral("Réseau indisponible : "))) << refused.message.toStdString();
        // The password given to the call must not appear in the error text.
        EXPECT_FALSE(refused.message.contains(QStringLiteral("secret")));
        // No answer arrived, so there is no status.
        EXPECT_EQ(refused.status, std::nullopt);

        server.setRefuse(false);
        server.setHold(true);
        auto timers = std::make_shared<FakeTimers>();
        Timers::setInstance(timers);
        test::detail::Outcome<bool> out;
        auto runner = test::detail::settle(test::detail::asBool(call.run(servers)), &out);
        // Waits until the call has started its time-limit timer; advancing earlier would move a
        // clock that nothing waits on.
        ASSERT_TRUE(processUntil([&] { return timers->pending() > 0; }));
        // One millisecond short of the limit, the call must still be waiting; the last millisecond
        // then ends it with the timeout text.
        timers->advance(kAccountCallTimeLimitMs - 1);
        processEvents();
        EXPECT_FALSE(out.done) << call.type.toStdString();
        timers->advance(1);
        ASSERT_TRUE(processUntil([&] { return out.done; }));
        AccountCallOutcome<bool> timedOut;
        // settle captured the exception instead of throwing it, so it is described here directly.
        describeAccountCallError(timedOut, out.error);
        EXPECT_EQ(timedOut.errorType, call.type);
        EXPECT_EQ(timedOut.message, QStringLiteral("Délai dépassé"));
        // Reset before the next call's refused case, so that case reaches the server with the real
        // timers.
        server.setHold(false);
        Timers::setInstance(nullptr);
    }
}

// The answer's JSON decides the outcome. The sent address wins over the answer's, and with no
// address sent, the answer's must be non-empty. A result other than OK, a body that is not an
// object, or a result that is not a string throws with the status and the result, or a dash.
TEST_F(AccountServerCallsTest, ThirdPartySetupAnswers)
{
    struct Case {
        std::optional<QString> email;
        int status;
        QByteArray body;
        std::optional<ThirdPartyAccount> account;
        QString message;
        bool missingEmail = false;
    };
    // Examples: a boolean true for newAccount gives false, because only the string "true" counts;
    // a generatedPassword of 42 counts as missing.
    const std::vector<Case> cases = {
        {"me@x.fr", 200, R"({"result":"OK","generatedPassword":"g1","newAccount":"true"})", ThirdPartyAccount{"me@x.fr", "g1", true}, {}},
        {"me@x.fr", 200, R"({"result":"OK","generatedPassword":"g1","newAccount":true})", ThirdPartyAccount{"me@x.fr", "g1", false}, {}},
        // The e-mail that was sent wins over the answer's.
        {"me@x.fr", 200, R"({"result":"OK","generatedPassword":"g1","email":"other@x.fr"})", ThirdPartyAccount{"me@x.fr", "g1", false}, {}},
        {std::nullopt, 200, R"({"result":"OK","generatedPassword":"g2","email":"hid@relay.x"})", ThirdPartyAccount{"hid@relay.x", "g2", false}, {}},
        {std::nullopt, 200, R"({"result":"OK","generatedPassword":"g2"})", std::nullopt,
         "setupThirdPartyAccount: no email for this Apple id (HTTP 200)"},
        {std::nullopt, 200, R"({"result":"OK","generatedPassword":"g2","email":""})", std::nullopt,
         "setupThirdPartyAccount: no email for this Apple id (HTTP 200)"},
        {"me@x.fr", 200, R"({"result":"OK","generatedPassword":""})", std::nullopt, "setupThirdPartyAccount: no generatedPassword (HTTP 200)"},
        {"me@x.fr", 201, R"({"result":"OK","generatedPassword":42})", std::nullopt, "setupThirdPartyAccount: no generatedPassword (HTTP 201)"},
        {std::nullopt, 200, R"({"result":"MISSING_EMAIL"})", std::nullopt, "setupThirdPartyAccount refused (HTTP 200, result MISSING_EMAIL)", true},
        {"me@x.fr", 502, "<html><body>Bad gateway</body></html>", std::nullopt, "setupThirdPartyAccount refused (HTTP 502, result -)"},
        {"me@x.fr", 200, R"(["OK"])", std::nullopt, "setupThirdPartyAccount refused (HTTP 200, result -)"},
        {"me@x.fr", 200, R"({"result":1})", std::nullopt, "setupThirdPartyAccount refused (HTTP 200, result -)"},
        {"me@x.fr", 403, R"({"result":"BAD_TOKEN"})", std::nullopt, "setupThirdPartyAccount refused (HTTP 403, result BAD_TOKEN)"},
    };
    for (const auto &c : cases) {
        server.clearRequests();
        server.setResponse("/sync/account/setupThirdPartyAccount", {c.status, c.body});
        const auto out = accountCallOutcome(setupThirdPartyAccount("tolva_en", c.email, "fr", "tok+en", "apple",
                                                                   kThirdPartySetupTimeLimitMs, std::nullopt, servers));
        EXPECT_EQ(out.value, c.account) << c.body.constData();
        if (!c.account) {
            EXPECT_EQ(out.errorType, QStringLiteral("ThirdPartyAccountException"));
            EXPECT_EQ(out.message, c.message);
            EXPECT_EQ(out.status, c.status);
            // Only the MISSING_EMAIL result sets the flag.
            EXPECT_EQ(out.missingEmail, c.missingEmail) << c.body.constData();
        }
        ASSERT_EQ(server.requests().size(), 1u);
        const auto &req = server.requests()[0];
        EXPECT_EQ(req.method, "POST");
        // With no address given, the query carries the servers' placeholder address instead.
        EXPECT_EQ(req.target, c.email ? QByteArray("/sync/account/setupThirdPartyAccount?email=me%40x.fr")
                                      : QByteArray("/sync/account/setupThirdPartyAccount?email=nobody%40placeholder.test"));
        const std::vector<std::pair<QString, QString>> form = {
            {"type", "apple"}, {"language", "fr"}, {"token", "tok+en"}, {"app_name", "tolva_en"}};
        // The plus in the token survives, and the form fields follow this order.
        EXPECT_EQ(accountFormFields(req.body), form);
    }
}

TEST_F(AccountServerCallsTest, ThirdPartySetupFailuresOfTheExchange)
{
    // Another endpoint replaces the default one, and still gets the e-mail query.
    server.setResponse("/other/setup", {200, R"({"result":"OK","generatedPassword":"g"})"});
    // A custom endpoint replaces the default path but still receives the email query.
    EXPECT_EQ(await(setupThirdPartyAccount("a", "me@x.fr", "fr", "t", "apple", 1000, QUrl(server.url("/other/setup")), servers)),
              (ThirdPartyAccount{"me@x.fr", "g", false}));
    EXPECT_EQ(server.requests().back().target, "/other/setup?email=me%40x.fr");

    // Invalid UTF-8 inside the JSON is reported as a bad body, not as a refused result.
    server.setResponse("/sync/account/setupThirdPartyAccount", {200, "{\"result\":\"OK\xff\"}"});
    auto badBody = accountCallOutcome(setupThirdPartyAccount("a", "me@x.fr", "fr", "t", "apple", 1000, std::nullopt, servers));
    EXPECT_EQ(badBody.message, QStringLiteral("setupThirdPartyAccount: bad body"));

    server.setRefuse(true);
    auto refused = accountCallOutcome(setupThirdPartyAccount("a", "me@x.fr", "fr", "t", "apple", 1000, std::nullopt, servers));
    EXPECT_EQ(refused.errorType, QStringLiteral("ThirdPartyAccountException"));
    // A refused connection gives the connection error's type name as the message.
    EXPECT_EQ(refused.message, QStringLiteral("setupThirdPartyAccount: HttpConnectionError"));
    server.setRefuse(false);

    server.setHold(true);
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    test::detail::Outcome<ThirdPartyAccount> out;
    auto runner = test::detail::settle(setupThirdPartyAccount("a", std::nullopt, "fr", "t", "apple", kThirdPartySetupTimeLimitMs,
                                                        std::nullopt, servers),
                                 &out);
    ASSERT_TRUE(processUntil([&] { return timers->pending() > 0; }));
    // The same clock stepping as the other calls, with the time limit taken from the argument
    // passed in.
    timers->advance(kThirdPartySetupTimeLimitMs - 1);
    processEvents();
    EXPECT_FALSE(out.done);
    timers->advance(1);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    AccountCallOutcome<ThirdPartyAccount> timedOut;
    describeAccountCallError(timedOut, out.error);
    EXPECT_EQ(timedOut.errorType, QStringLiteral("ThirdPartyAccountException"));
    // This call has its own timeout text, not the shared one.
    EXPECT_EQ(timedOut.message, QStringLiteral("setupThirdPartyAccount timed out"));
}

// The default configuration gives HTTPS addresses for both bases and a non-empty placeholder, and
// the provider returns the same servers as those built from that configuration.
TEST(AccountServersConfig, ProductionAddressesAreHttpsAndTheProviderFollowsTheConfiguration)
{
    const auto servers = AccountServers::of(AppConfig{});
    EXPECT_EQ(servers.sync.scheme(), QStringLiteral("https"));
    EXPECT_EQ(servers.utility.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(servers.noEmailPlaceholder.isEmpty());
    ProviderContainer c;
    EXPECT_EQ(c.read(accountServersProvider), servers);
}
