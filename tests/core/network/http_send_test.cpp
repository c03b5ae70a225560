/*
 * Tests of tolvaHttpSend and its helpers against a LocalContentStore server run inside the test
 * process: form encoding, strict UTF-8 decoding, the choice of method and headers, response size
 * limits, error statuses, time limits driven by FakeTimers, connection failures, redirects and TLS
 * trust. Each fixture test starts the server listening first, and teardown clears the Timers
 * instance so FakeTimers set by one test do not carry into the next. failureOf turns an expected
 * failure into its ErrorInfo, which tests then check for its type name and for query or form
 * values left out of its text.
 */
#include "core/clock.h"
#include "core/network/http_errors.h"
#include "core/network/http_send.h"
#include "support/local_content_store.h"
#include "support/qt_test_helpers.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

namespace {

class HttpSendTest : public ::testing::Test {
protected:
    // The test fails at setup if the server cannot listen, before any request is tried.
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    void TearDown() override { Timers::setInstance(nullptr); }

    LocalContentStore server;
};

// Returns the error description only when the task throws E; another exception or none adds a test
// failure and returns an empty ErrorInfo, so the caller's checks on its fields fail as well.
template <class E>
ErrorInfo failureOf(QCoro::Task<HttpResponse> task)
{
    try {
        await(std::move(task));
    } catch (const E &) {
        return describeError(std::current_exception());
    } catch (...) {
        ADD_FAILURE() << "unexpected error: " << describeError(std::current_exception()).text.toStdString();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

} // namespace

// Entries keep their order (z before a); a space becomes +, letters, digits and -._~ stay as they
// are, and every other character is written as percent-encoded UTF-8 bytes; an empty form gives
// the empty text and an empty value leaves "name=".
TEST(EncodeForm, WritesEntriesInOrderAsQueryComponents)
{
    struct Case {
        HttpForm form;
        QString encoded;
    };
    const std::vector<Case> cases = {
        {{}, QString()},
        {{{"a", "x y"}, {"b", "é&"}}, "a=x+y&b=%C3%A9%26"},
        {{{"z", "1"}, {"a", "2"}}, "z=1&a=2"},
        {{{"k", "AZaz09-._~"}}, "k=AZaz09-._~"},
        {{{"e-mail", "a+b@c.fr"}}, "e-mail=a%2Bb%40c.fr"},
        {{{"p", "*!'()=/?#\n"}}, "p=%2A%21%27%28%29%3D%2F%3F%23%0A"},
        {{{"emoji", "😀"}, {"empty", ""}}, "emoji=%F0%9F%98%80&empty="},
    };
    for (const auto &c : cases)
        EXPECT_EQ(encodeForm(c.form), c.encoded);
}

TEST(DecodeUtf8Strict, RefusesMalformedInput)
{
    EXPECT_EQ(decodeUtf8Strict("caf\xc3\xa9"), QStringLiteral("café"));
    // A byte that cannot start a sequence, a sequence cut off at the end, an encoded surrogate and
    // an overlong form each end in a FormatError.
    for (const QByteArray &bad : {QByteArray("\xff"), QByteArray("ab\xc3"), QByteArray("\xed\xa0\x80"), QByteArray("\xc0\xaf")})
        EXPECT_EQ(captureError([&] { decodeUtf8Strict(bad); }).typeName, QStringLiteral("FormatError")) << bad.toHex().constData();
}

TEST_F(HttpSendTest, PostsTheFormEncodedWithItsContentTypeAndTheHeaders)
{
    server.setResponse("/account/check", {200, "{\"ok\":true}"});
    // The caller passes its own Content-Type of text/plain; the request must carry the form type
    // instead.
    const auto r = await(tolvaHttpSend(QUrl(server.url("/account/check")), 10000, HttpForm{{"a", "x y"}, {"b", "é&"}},
                                       {{"Content-Type", "text/plain"}, {"X-Client", "quendrel"}}));
    EXPECT_EQ(r, (HttpResponse{200, "{\"ok\":true}"}));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto &req = server.requests()[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.body, "a=x+y&b=%C3%A9%26");
    EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
    // Counted without regard to case, to show the form type replaced the caller's header rather
    // than being added beside it.
    int contentTypes = 0;
    for (const auto &[n, v] : req.headers)
        contentTypes += n.compare("Content-Type", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(contentTypes, 1);
    EXPECT_EQ(req.header("X-Client"), "quendrel");
}

TEST_F(HttpSendTest, WithoutAFormSendsAGetWithoutBody)
{
    server.setResponse("/user/apps", {200, "[]"});
    // With no form the call sends a GET, keeping the query in the request target.
    const auto r = await(tolvaHttpSend(QUrl(server.url("/user/apps?lang=fr")), 10000, std::nullopt, {{"Authorization", "Basic eA=="}}));
    EXPECT_EQ(r.status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    const auto &req = server.requests()[0];
    EXPECT_EQ(req.method, "GET");
    EXPECT_EQ(req.target, "/user/apps?lang=fr");
    EXPECT_TRUE(req.body.isEmpty());
    EXPECT_FALSE(req.hasHeader("Content-Type"));
    // Either no Content-Length header or a zero one counts as no body.
    EXPECT_TRUE(req.header("Content-Length").isEmpty() || req.header("Content-Length") == "0");
    EXPECT_EQ(req.header("Authorization"), "Basic eA==");
}

// An answer past the limit ends the exchange, announced or not, whether the body is read or not.
TEST_F(HttpSendTest, AnAnswerPastTheSizeLimitFails)
{
    // A 5000-byte body against a 4096-byte limit, tried with a Content-Length header and chunked,
    // each with and without reading the body.
    server.setResponse("/big", {200, QByteArray(5000, 'x')});
    for (const bool announce : {true, false}) {
        for (const bool readBody : {true, false}) {
            SCOPED_TRACE(std::string(announce ? "announced" : "chunked") + (readBody ? ", read" : ", not read"));
            server.setAnnounceLength(announce);
            const auto error = failureOf<HttpProtocolError>(tolvaHttpSend(QUrl(server.url("/big")), 10000, std::nullopt, {}, readBody, 4096));
            EXPECT_TRUE(error.text.contains(QStringLiteral("larger than 4096 bytes"))) << error.text.toStdString();
        }
    }
    server.setAnnounceLength(true);
    // A limit equal to the body size succeeds, so the limit is inclusive.
    EXPECT_EQ(await(tolvaHttpSend(QUrl(server.url("/big")), 10000, std::nullopt, {}, true, 5000)).body.size(), 5000);
}

TEST_F(HttpSendTest, ErrorStatusesAreResultsWithTheirBody)
{
    server.setResponse("/boom", {500, "Erreur interne é"});
    server.setResponse("/missing", {404, "{}"});
    // A 500 and a 404 come back as responses with their decoded bodies, not as exceptions, for GET
    // and for a form POST alike.
    EXPECT_EQ(await(tolvaHttpSend(QUrl(server.url("/boom")), 10000)), (HttpResponse{500, "Erreur interne é"}));
    EXPECT_EQ(await(tolvaHttpSend(QUrl(server.url("/missing")), 10000, HttpForm{{"a", "1"}})), (HttpResponse{404, "{}"}));
}

TEST_F(HttpSendTest, WithoutReadingTheBodyGivesTheEmptyText)
{
    server.setResponse("/page", {200, QByteArray(200000, 'x')});
    server.setChunks(50000, 1);
    // With body reading off, the response holds only the status and an empty text, though the
    // server sends 200000 bytes.
    EXPECT_EQ(await(tolvaHttpSend(QUrl(server.url("/page")), 10000, std::nullopt, {}, false)), (HttpResponse{200, QString()}));
    // Even a body that is not UTF-8 is no failure when it is not read.
    server.setResponse("/bin", {200, "\xff\xfe"});
    EXPECT_EQ(await(tolvaHttpSend(QUrl(server.url("/bin")), 10000, std::nullopt, {}, false)).status, 200);
}

TEST_F(HttpSendTest, ABodyThatIsNotUtf8IsAFormatErrorWhateverTheDeclaredCharset)
{
    server.setResponse("/latin1", {200, "caf\xe9", {{"Content-Type", "text/plain; charset=iso-8859-1"}}});
    // The header declares Latin-1, but the body is decoded only as UTF-8, so its lone 0xE9 byte
    // fails the call.
    EXPECT_EQ(failureOf<FormatError>(tolvaHttpSend(QUrl(server.url("/latin1")), 10000)).typeName, QStringLiteral("FormatError"));
}

TEST_F(HttpSendTest, AHeldConnectionEndsAtTheTimeLimitAndIsClosed)
{
    // With FakeTimers installed, time moves only when advance is called, so the limit can be hit
    // to the millisecond.
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    // The server accepts the request and never answers it.
    server.setHold(true);

    test::detail::Outcome<HttpResponse> out;
    // settle stores the call's result or error in out as the event loop runs it, without the test
    // awaiting it.
    auto runner = test::detail::settle(tolvaHttpSend(QUrl(server.url("/slow?token=secret")), 15000), &out);
    ASSERT_TRUE(processUntil([&] { return server.requests().size() == 1; }));
    // One millisecond short of the 15000 ms limit nothing has ended; the last millisecond triggers
    // the timeout.
    timers->advance(14999);
    processEvents();
    EXPECT_FALSE(out.done);
    timers->advance(1);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    ASSERT_TRUE(out.error);
    const auto info = describeError(out.error);
    EXPECT_EQ(info.typeName, QStringLiteral("TimeoutError"));
    // The timeout also closes the connection at the server, and no timer is left pending.
    EXPECT_TRUE(processUntil([&] { return server.closedConnections() == 1; }));
    EXPECT_EQ(timers->pending(), 0u);
}

TEST_F(HttpSendTest, TheLimitCoversTheWholeExchangeNotEachChunk)
{
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    server.setResponse("/stall", {200, "abcdef"});
    server.setChunks(2, 1);
    // The server sends the head and part of the body, then sends no more, so data arrives during
    // the exchange.
    server.setStallAfterChunks(1);

    test::detail::Outcome<HttpResponse> out;
    auto runner = test::detail::settle(tolvaHttpSend(QUrl(server.url("/stall")), 20000), &out);
    ASSERT_TRUE(processUntil([&] { return server.requests().size() == 1; }));
    processUntil([] { return false; }, 50); // the head and the first chunk arrive
    EXPECT_FALSE(out.done);
    // Advancing the full 20000 ms ends the call although a chunk arrived, so data coming in does
    // not restart the limit.
    timers->advance(20000);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    EXPECT_EQ(describeError(out.error).typeName, QStringLiteral("TimeoutError"));
}

TEST_F(HttpSendTest, UnreachableAndRefusedAddressesFail)
{
    // The server refuses connections, which must show as an HttpConnectionError.
    server.setRefuse(true);
    EXPECT_EQ(failureOf<HttpConnectionError>(tolvaHttpSend(QUrl(server.url("/x")), 10000)).typeName,
              QStringLiteral("HttpConnectionError"));
    const quint16 port = server.port();
    // Once the server is closed nothing listens on its port; the password in the query must not
    // appear in the error text.
    server.close();
    const auto refused = failureOf<HttpConnectionError>(
        tolvaHttpSend(QUrl(QStringLiteral("http://127.0.0.1:%1/x?password=hunter2").arg(port)), 10000));
    EXPECT_FALSE(refused.text.contains(QStringLiteral("hunter2"))) << refused.text.toStdString();

    // Plain http leaves the machine only over TLS; other schemes never.
    for (const char *address : {"http://example.com/account?x=1", "ftp://127.0.0.1/file", "file:///etc/passwd", "not a url"}) {
        // Each address is refused with ArgumentError, and the error text does not repeat the query
        // value.
        const auto info = failureOf<ArgumentError>(tolvaHttpSend(QUrl(QString::fromLatin1(address)), 10000));
        EXPECT_FALSE(info.text.contains(QStringLiteral("x=1")));
    }
}

TEST_F(HttpSendTest, RedirectsAreFollowedOnlyToAddressesThePolicyAllows)
{
    server.setResponse("/ok", CannedResponse(200, "fine"));
    // A relative Location is resolved against the same server and followed to /ok.
    server.setResponse("/moved", CannedResponse(302, {}, {{"Location", "/ok"}}));
    EXPECT_EQ(await(tolvaHttpSend(QUrl(server.url("/moved")), 10000)), (HttpResponse{200, QStringLiteral("fine")}));

    server.clearRequests();
    server.setResponse("/away", CannedResponse(302, {}, {{"Location", "http://example.com/account?token=secret"}}));
    // The redirect to a plain http address off the machine is refused with the address but not its
    // query in the error, and clearing the requests first shows that only the /away request
    // reached the server.
    const auto info = failureOf<ArgumentError>(tolvaHttpSend(QUrl(server.url("/away")), 10000, HttpForm{{"password", "x"}}));
    EXPECT_TRUE(info.text.contains(QStringLiteral("http://example.com/account"))) << info.text.toStdString();
    EXPECT_FALSE(info.text.contains(QStringLiteral("secret")));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpSendTls, ACertificateThatIsNotTrustedFailsTheCall)
{
    // A self-signed certificate made for this run; the exchange must not go past the handshake.
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-keyout",
                   dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        GTEST_SKIP() << "openssl is not available";
    QFile certFile(dir.filePath("cert.pem")), keyFile(dir.filePath("key.pem"));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));

    QSslServer server;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certFile.readAll()));
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    server.setSslConfiguration(config);
    int answered = 0;
    // Each accepted socket answers any data it reads with a fixed reply and counts it, so answered
    // staying 0 shows no request got past the handshake.
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (auto *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket, &answered] {
                ++answered;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            });
        }
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));

    const QUrl url(QStringLiteral("https://127.0.0.1:%1/account").arg(server.serverPort()));
    // A connection failure, told apart as a TLS one.
    EXPECT_EQ(failureOf<HttpConnectionError>(tolvaHttpSend(url, 10000, HttpForm{{"password", "x"}})).typeName,
              QStringLiteral("HttpTlsError"));
    EXPECT_EQ(answered, 0);
}
