/*
 * Tests the address builders of WebPlatforms and the web sign-on service. The service is built
 * against a local HTTP server that stands in for the academy, with a token store adapter over the
 * credential store and an HTTP getter with a 5 s limit. Each service test first sets a canned
 * answer for the authorize path and then calls the service. It checks what is returned, what stays
 * in the keychain, and that the token never reaches the course database.
 */
#include "features/account/credential_store.h"
#include "features/course_database/db_holder.h"
#include "core/log.h"
#include "core/network/http_errors.h"
#include "features/device_settings/global_param_store.h"
#include "features/course_database/settings_repository.h"
#include "features/web_platforms/web_platforms.h"
#include "support/course_db.h"
#include "support/local_content_store.h"
#include "support/qt_test_helpers.h"

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

// The second value, "-lite", is the app type that appears in the tolva_app_type parameter of the
// expected addresses.
WebPlatforms webTestPlatforms(QString base = QStringLiteral("https://academy.example"))
{
    return WebPlatforms{std::move(base), QStringLiteral("-lite")};
}

const QByteArray webTestAuthorizePath = QByteArrayLiteral("/wp-json/tolvaweb-wp-login/v1/authorize/");

// The sign-on service over a course database's keychain and a local academy.
class TolvawebSsoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server must be listening before its base URL is given to the service.
        ASSERT_TRUE(academy.listen());
        // The service's base is the local server, so every authorize request lands on the canned
        // answers set by answer().
        service = std::make_shared<TolvawebSsoService>(
            webTestPlatforms(academy.baseUrl()), std::make_shared<KeychainTokens>(credentials),
            [](QUrl uri) { return tolvawebHttpGet(std::move(uri), 5000); });
    }

    // Forwards each token operation to the credential store, so the tests can read back the stored
    // token and expiry through the same store.
    struct KeychainTokens final : WebSignOnTokenStore {
        explicit KeychainTokens(CredentialStorePtr c)
            : credentials(std::move(c))
        {
        }
        QCoro::Task<std::optional<QString>> token() override { return credentials->webSignOnToken(); }
        QCoro::Task<void> save(QString t, QString e) override { return credentials->saveWebSignOnToken(t, e); }
        QCoro::Task<void> clear() override { return credentials->clearWebSignOnToken(); }
        CredentialStorePtr credentials;
    };

    // Only the authorize path gets a canned answer; each call replaces the previous answer for
    // that path.
    void answer(int status, QByteArray body) { academy.setResponse(webTestAuthorizePath, CannedResponse(status, std::move(body))); }
    // Reads the token key from the course database's local parameters; the tests expect this to be
    // absent every time.
    std::optional<QString> databaseCopy()
    {
        return await(SettingsRepository(course.db).localParam(QStringLiteral("tolvaweb_sso_token")));
    }

    CourseDb course;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    // Token and expiry end up in the in-memory keychain, which the tests read directly.
    CredentialStorePtr credentials = std::make_shared<CredentialStore>(std::make_shared<SettingsRepository>(course.db), keychain);
    LocalContentStore academy;
    std::shared_ptr<TolvawebSsoService> service;
};

} // namespace

// The authorize builder escapes the e-mail as a component: "+" becomes %2B and "@" becomes %40.
// The authenticate builder inserts its arguments unchanged. The conversation page omits
// target_lang when it is empty. Its redirect form is that same address component-encoded.
// academyLangQuery drops lang for "pl", which it does not offer, and returns an empty string when
// nothing remains.
TEST(WebPlatforms, AddressBuilders)
{
    const WebPlatforms web = webTestPlatforms();
    struct Case {
        const char *name;
        QString got;
        QString expected;
    };
    const Case cases[] = {
        {"authorize escapes the e-mail as a component", web.authorizeUrl(QStringLiteral("ana+1@x.fr")),
         QStringLiteral("https://academy.example/wp-json/tolvaweb-wp-login/v1/authorize/?email=ana%2B1%40x.fr")},
        {"authenticate inserts both texts unchanged", web.authenticateUrl(QStringLiteral("https%3A%2F%2Fa"), QStringLiteral("t0k")),
         QStringLiteral("https://academy.example/wp-json/tolvaweb-wp-login/v1/authenticate/?token=t0k&redirect_to=https%3A%2F%2Fa")},
        {"conversation page with a learning language", web.tolvachatUrl(QStringLiteral("unknown"), QStringLiteral("es")),
         QStringLiteral("https://academy.example/tolvachat/?immersive_mode=true&tolva_app_email=unknown&tolva_app_type=-lite"
                        "&tolva_container=mobile_app&target_lang=es")},
        {"an e-mail's + and & stay inside its value", web.tolvachatUrl(QStringLiteral("a+b&c@x.fr"), QString()),
         QStringLiteral("https://academy.example/tolvachat/?immersive_mode=true&tolva_app_email=a%2Bb%26c%40x.fr"
                        "&tolva_app_type=-lite&tolva_container=mobile_app")},
        {"the redirect is the same address as one component", web.tolvachatRedirect(QStringLiteral("unknown"), QStringLiteral("es")),
         QStringLiteral("https%3A%2F%2Facademy.example%2Ftolvachat%2F%3Fimmersive_mode%3Dtrue%26tolva_app_email%3Dunknown"
                        "%26tolva_app_type%3D-lite%26tolva_container%3Dmobile_app%26target_lang%3Des")},
        {"component encoder keeps -_.!~*'()", encodeUriComponent(QStringLiteral("a b/é!~*'()?")), QStringLiteral("a%20b%2F%C3%A9!~*'()%3F")},
        {"whole-address encoder keeps delimiters", encodeFullUri(QStringLiteral("https://h/a b?x=1&y=é#f")),
         QStringLiteral("https://h/a%20b?x=1&y=%C3%A9#f")},
        {"language query: offered interface language and target", academyLangQuery(QStringLiteral("fr"), QStringLiteral("es")),
         QStringLiteral("?lang=fr&target_lang=es")},
        {"language query: interface language not offered", academyLangQuery(QStringLiteral("pl"), QStringLiteral("es")),
         QStringLiteral("?target_lang=es")},
        {"language query: nothing to say", academyLangQuery(QStringLiteral("pl"), QString()), QString()},
        {"academy origin", webTestPlatforms(QStringLiteral("http://127.0.0.1:8123")).academyOrigin().toString(),
         QStringLiteral("http://127.0.0.1:8123")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

// A token is kept only on status 200 with a non-empty key and a non-null expiration. A missing or
// null expiration, or an empty key, returns no token without throwing, while status 201 and an
// answer that is not an object throw.
TEST_F(TolvawebSsoTest, AuthorizeStoresATokenOnlyWithAnExpirationAndOnlyOnStatus200)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        bool throws;
        std::optional<QString> token;
    };
    const Case cases[] = {
        {"key and expiration", 200, R"({"key":"k-1","expiration":1767225600})", false, QStringLiteral("k-1")},
        {"key without expiration", 200, R"({"key":"k-2"})", false, std::nullopt},
        {"null expiration", 200, R"({"key":"k-3","expiration":null})", false, std::nullopt},
        {"empty key", 200, R"({"key":"","expiration":"2026-01-01"})", false, std::nullopt},
        {"201 is a failure", 201, R"({"key":"k-4","expiration":1})", true, std::nullopt},
        {"not an object", 200, R"(["k-5"])", true, std::nullopt},
    };
    for (const auto &c : cases) {
        // Clears the stored token, so each case starts with nothing left over from the previous
        // one.
        await(credentials->clearWebSignOnToken());
        answer(c.status, c.body);
        std::optional<QString> got;
        bool threw = false;
        try {
            got = await(service->authorize(QStringLiteral("ana+1@x.fr")));
        } catch (const std::exception &) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.name;
        EXPECT_EQ(got, c.token) << c.name;
        EXPECT_EQ(await(credentials->webSignOnToken()), c.token) << c.name;
        EXPECT_EQ(databaseCopy(), std::nullopt) << c.name << ": never in the course database";
        if (c.token)
            EXPECT_EQ(keychain->items[QStringLiteral("tolvaweb_sso_token_expiry")], QStringLiteral("1767225600")) << c.name;
    }
    // The last request shows how the e-mail is encoded on the wire.
    EXPECT_EQ(academy.requests().back().target, webTestAuthorizePath + "?email=ana%2B1%40x.fr");
}

// After a successful authorisation, authenticatedUrl builds the authenticate address with the
// token and the redirect unchanged. A later server error, missing expiration or status 201 returns
// the fallback "F" and leaves the earlier token cached.
TEST_F(TolvawebSsoTest, AFailedAuthorisationLeavesTheStoredTokenAndFallsBackToThePlainAddress)
{
    answer(200, R"({"key":"k-1","expiration":1})");
    ASSERT_EQ(await(service->authorize(QStringLiteral("ana@x.fr"))), QStringLiteral("k-1"));
    EXPECT_EQ(await(service->authenticatedUrl(QStringLiteral("ana@x.fr"), QStringLiteral("R"), QStringLiteral("F"))),
              academy.baseUrl() + QStringLiteral("/wp-json/tolvaweb-wp-login/v1/authenticate/?token=k-1&redirect_to=R"));

    for (const auto &[status, body] : {std::pair<int, QByteArray>{500, "oops"}, {200, R"({"key":"k-2"})"}, {201, R"({"key":"k"})"}}) {
        answer(status, body);
        EXPECT_EQ(await(service->authenticatedUrl(QStringLiteral("ana@x.fr"), QStringLiteral("R"), QStringLiteral("F"))), QStringLiteral("F"))
            << status;
        EXPECT_EQ(await(service->cachedToken()), QStringLiteral("k-1")) << status;
    }

    // Without an e-mail nobody is asked.
    const auto asked = academy.requests().size();
    EXPECT_EQ(await(service->authenticatedUrl(QString(), QStringLiteral("R"), QStringLiteral("F"))), QStringLiteral("F"));
    EXPECT_EQ(academy.requests().size(), asked);
}

// Each case seeds "k-old" before prewarming. A new token with an expiration replaces it, while a
// server error, a missing expiration or a non-object answer remove it. Only the unexpected answer
// is logged.
TEST_F(TolvawebSsoTest, PrewarmKeepsANewTokenAndRemovesTheOldOneWithoutAnswer)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        std::optional<QString> kept;
        bool logged;
    };
    const Case cases[] = {
        {"new token", 200, R"({"key":"k-new","expiration":5})", QStringLiteral("k-new"), false},
        {"server error", 503, "", std::nullopt, false},
        {"no expiration", 200, R"({"key":"k"})", std::nullopt, false},
        {"unexpected answer", 200, R"("text")", std::nullopt, true},
    };
    for (const auto &c : cases) {
        await(credentials->saveWebSignOnToken(QStringLiteral("k-old"), QStringLiteral("1")));
        answer(c.status, c.body);
        LogCapture log;
        await(service->prewarm(QStringLiteral("ana@x.fr")));
        EXPECT_EQ(await(service->cachedToken()), c.kept) << c.name;
        EXPECT_EQ(log.contains(QStringLiteral("tolvaweb"), QStringLiteral("prewarm: unexpected authorize answer")), c.logged) << c.name;
        // No log record may contain a token prefix "k-" in its message or the learner's e-mail in
        // its error text.
        for (const auto &r : log.records())
            EXPECT_FALSE(r.message.contains(QLatin1String("k-")) || r.errorText.contains(QLatin1String("ana@x.fr"))) << c.name;
    }
    // An empty e-mail changes nothing.
    await(credentials->saveWebSignOnToken(QStringLiteral("k-old"), QStringLiteral("1")));
    // An empty e-mail leaves the seeded token in place.
    await(service->prewarm(QString()));
    EXPECT_EQ(await(service->cachedToken()), QStringLiteral("k-old"));
}

// The error text is "HTTP <status> " followed by the address without its query, so the e-mail in
// "?email=" is absent from the message.
TEST_F(TolvawebSsoTest, HttpErrorsNameTheAddressWithoutItsQuery)
{
    answer(404, "");
    try {
        await(tolvawebHttpGet(QUrl(academy.url(QString::fromLatin1(webTestAuthorizePath) + QStringLiteral("?email=ana%40x.fr"))), 5000));
        FAIL() << "no error";
    } catch (const HttpError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("HTTP 404 ") + academy.baseUrl() + QString::fromLatin1(webTestAuthorizePath));
    }
}
