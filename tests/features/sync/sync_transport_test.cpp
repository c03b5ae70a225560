/*
 * Exercises the HTTP sync transport and the sync run built on it against a local test server, and
 * checks the status, body, progress reports and error kind of each outcome. A fixture starts the
 * server before each test and builds transports whose progress callback records every report, so
 * tests can check the reports after awaiting. Further cases drive whole sync runs: a deadline
 * under fake timers, a refused connection, bodies that are not UTF-8, an over-wide row and a
 * self-signed TLS peer. Each case checks the result code, the learner's message, what was or was
 * not written to the course database and which log line names the error kind.
 */
#include "core/clock.h"
#include "features/content/content_download.h"
#include "core/log.h"
#include "features/sync/sync_engine.h"
#include "features/sync/sync_runner.h"
#include "features/sync/sync_answer_rows.h"
#include "features/sync/sync_wire.h"
#include "support/course_db.h"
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

// Shared by the transport tests: each test gets a fresh listening server and an empty progress
// log.
class SyncTransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    // Resetting the timer instance undoes any fake timers a test installed, so later tests run on
    // real time.
    void TearDown() override { Timers::setInstance(nullptr); }

    // Every call builds a new transport on the fixture's server. With the defaults it has a
    // ten-second timeout, no authentication method and the shared body limit. The password holds a
    // colon and a non-ASCII letter to test the credential encoding.
    SyncTransport transport(qint64 timeoutMs = 10000, std::optional<QString> method = std::nullopt, qint64 maxBytes = kHttpBodyMaxBytes)
    {
        SyncTransportOptions o;
        o.maxBytes = maxBytes;
        o.authenticationMethod = std::move(method);
        o.email = QStringLiteral("ana@example.com");
        o.password = QStringLiteral("pä:ss");
        o.timeoutMs = timeoutMs;
        o.url = QUrl(server.url("/content/appsync"));
        // Captures this, so the transport must not outlive the fixture; every report, of any
        // phase, is appended in order.
        o.onProgress = [this](const SyncProgress &p) { progress.push_back(p); };
        return httpSyncTransport(o);
    }
    // Keeps only the downloading-phase reports, in arrival order, for tests that check the byte
    // counts.
    std::vector<SyncProgress> downloading() const
    {
        std::vector<SyncProgress> out;
        for (const auto &p : progress) {
            if (p.phase == SyncPhase::downloading)
                out.push_back(p);
        }
        return out;
    }

    LocalContentStore server;
    std::vector<SyncProgress> progress;
};

} // namespace

TEST_F(SyncTransportTest, PostsTheJsonBodyWithItsHeadersAndReportsTheAnswer)
{
    server.setResponse("/content/appsync", {200, "{\"result\":\"OK\"}"});
    // The transport is called with the request body and yields an awaitable answer; the "apple"
    // method must come out as a query parameter.
    const auto answer = await(transport(10000, QStringLiteral("apple"))("{\"info\":{}}"));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "{\"result\":\"OK\"}");
    ASSERT_EQ(server.requests().size(), 1u);
    const auto &r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/content/appsync?authenticationMethod=apple");
    EXPECT_EQ(r.body, "{\"info\":{}}");
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
    // The Basic credential is the UTF-8 of the email, a colon and the password, base64-encoded as
    // is, so the password's own colon is not escaped.
    EXPECT_EQ(r.header("authorization"), "Basic " + QStringLiteral("ana@example.com:pä:ss").toUtf8().toBase64());
    // At least three reports: contacting, a downloading start that already knows the length, and a
    // final count.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), (SyncProgress{SyncPhase::contacting, 0, std::nullopt, 0, std::nullopt, std::nullopt}));
    // 15 is the length of the announced answer body, so the start report carries the total before
    // any byte arrives.
    EXPECT_EQ(progress[1], (SyncProgress{SyncPhase::downloading, 0, 15, 0, std::nullopt, std::nullopt}));
    EXPECT_EQ(progress.back().receivedBytes, 15);
}

TEST_F(SyncTransportTest, ManyChunksWithOrWithoutALengthReportEachChunk)
{
    // 2 MiB in 64 KiB chunks gives 32 chunks, so the check below needs at least 33 downloading
    // reports, the start included.
    const QByteArray body(2 * 1024 * 1024, 'x');
    server.setResponse("/content/appsync", {200, body});
    server.setChunks(64 * 1024, 1);
    // Each chunk goes once the client reported the one before: every chunk is a report.
    server.setChunkGate([this](qint64 sent) { return !progress.empty() && progress.back().receivedBytes >= sent; });
    // Runs with a Content-Length header and without one; only the total in the reports may differ
    // between the two.
    for (const bool announce : {true, false}) {
        progress.clear();
        server.setAnnounceLength(announce);
        const auto answer = await(transport()(QByteArray("{}")));
        EXPECT_EQ(answer.body.size(), body.size());
        const auto down = downloading();
        // The start, then at least one report per chunk (a chunk may come in two reads).
        ASSERT_GE(down.size(), std::size_t(body.size() / (64 * 1024) + 1)) << announce;
        EXPECT_EQ(down.front().receivedBytes, 0);
        // Reports must grow strictly, so a report that repeats an earlier count fails the test.
        for (size_t i = 1; i < down.size(); ++i)
            EXPECT_GT(down[i].receivedBytes, down[i - 1].receivedBytes);
        EXPECT_EQ(down.back().receivedBytes, body.size());
        for (const auto &p : down)
            EXPECT_EQ(p.totalBytes, announce ? std::optional<qint64>(body.size()) : std::nullopt);
    }
}

// A huge answer once took 1.7 GB while it was read and decoded: past the limit of every
// download it fails as the server's fault, announced or not.
TEST_F(SyncTransportTest, AnAnswerPastTheSizeLimitFails)
{
    // 256 KiB of spaces plus a two-byte object is well past the 65,536-byte limit given to the
    // transport below.
    server.setResponse("/content/appsync", {200, QByteArray(256 * 1024, ' ') + "{}"});
    for (const bool announce : {true, false}) {
        SCOPED_TRACE(announce ? "announced" : "chunked");
        server.setAnnounceLength(announce);
        // A 64 KiB limit makes the oversized body fail. The error must be an HTTP protocol error,
        // whether the length was announced up front or found while reading.
        const auto error = captureError([&] { await(transport(10000, std::nullopt, 64 * 1024)(QByteArray("{}"))); });
        EXPECT_EQ(error.typeName, QStringLiteral("HttpProtocolError")) << error.text.toStdString();
        EXPECT_TRUE(error.text.contains(QStringLiteral("larger than 65536 bytes"))) << error.text.toStdString();
    }
    // The sync transport and content downloads must share one size limit.
    EXPECT_EQ(kHttpBodyMaxBytes, kContentDownloadMaxBytes);
}

// A body that is not UTF-8 is the server's answer, read as it came: each byte outside a
// well-formed sequence stands as an unpaired surrogate, which no answer can decode from.
TEST_F(SyncTransportTest, ABodyThatIsNotUtf8IsAnAnswerThatNoDecodingTakes)
{
    // The string holds one byte that cannot start a well-formed UTF-8 sequence, placed in the
    // middle of a JSON string.
    server.setResponse("/content/appsync", {200, "{\"m\":\"caf\xe9\"}"});
    const SyncTransportAnswer answer = await(transport()(QByteArray("{}")));
    EXPECT_EQ(answer.status, 200);
    // The answer keeps the surrounding text and turns the stray byte into a single unpaired
    // surrogate character.
    EXPECT_EQ(answer.body, QStringLiteral("{\"m\":\"caf") + QChar(char16_t(0xdce9)) + QStringLiteral("\"}"));
    // Decoding yields null for the damaged body but a value for the same text with a proper
    // accented letter, so only the bad byte is to blame.
    EXPECT_EQ(decodeSyncAnswer(answer.body), nullptr);
    EXPECT_NE(decodeSyncAnswer(QStringLiteral("{\"m\":\"caf\u00e9\"}")), nullptr);
}

TEST_F(SyncTransportTest, ANeverAnsweringServerEndsAtTheDeadlineWithItsSocketClosed)
{
    // Fake timers stop the deadline firing until the test advances time by hand.
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    // Holding makes the server take the request but never answer, so only the deadline can end the
    // run.
    server.setHold(true);
    ProviderContainer container({syncUrlProvider.overrideWithValue(QUrl(server.url("/content/appsync")))});
    CourseDb course;
    SyncRunOptions options;
    options.email = QStringLiteral("ana@example.com");
    options.password = QStringLiteral("pw");
    options.timeoutMs = 800;
    LogCapture logs;

    test::detail::Outcome<SyncResult> out;
    auto running = test::detail::settle(runSyncOnThisPlatform(container, course.db, options), &out);
    // The request must reach the server before time is advanced, or the deadline would not be the
    // cause of the end.
    ASSERT_TRUE(processUntil([&] { return server.requests().size() == 1; }));
    processEvents();
    // While the run waits, the progress provider holds a value.
    EXPECT_TRUE(container.read(syncProgressProvider).has_value());
    // At 799 of the 800 ms nothing ends; one more millisecond must end the run, which pins the
    // deadline to exactly the timeout.
    timers->advance(799);
    processEvents();
    EXPECT_FALSE(out.done);
    timers->advance(1);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    // A timeout comes back as a result with the timeout code, not as a thrown error.
    ASSERT_FALSE(out.error);
    EXPECT_EQ(out.value->code, sync_codes::timeout);
    EXPECT_EQ(out.value->message, kSyncTimeoutMessage);
    // The client must close its socket at the deadline, seen as one closed connection on the
    // server.
    EXPECT_TRUE(processUntil([&] { return server.closedConnections() == 1; }));
    EXPECT_TRUE(logs.contains("sync", "syncNow : timeout transport"));
    processEvents();
    // After the run the progress provider is cleared again.
    EXPECT_FALSE(container.read(syncProgressProvider).has_value());
}

// A connection that cannot be made is the network's fault; a body that is not UTF-8 (whole, or
// in one text of a row) is the server's, and nothing of it is applied.
TEST_F(SyncTransportTest, RefusedConnectionsAreNetworkResultsAndBadBodiesTheServers)
{
    // The runs below share one database handle, so rows from a bad answer would show up in the
    // check that follows.
    CourseDb course;
    auto handle = std::make_shared<SqlDatabase>(course.db->connection());
    const auto run = [&](QUrl url) {
        return await(runSync(handle, std::nullopt, QStringLiteral("ana@example.com"), QStringLiteral("pw"), 10000, url, false, SyncInfo{}, {}));
    };
    LogCapture logs;
    // Two bodies: one with no valid UTF-8 at all, and one valid answer whose only variable name
    // holds a bad byte.
    for (const QByteArray &body : {QByteArray("\xff\xfe"),
                                   QByteArray(R"({"result":"OK","syncDate":5,"data":{"variable":[{"name":"caf)" "\xe9" R"(","value":"1"}]}})")}) {
        SCOPED_TRACE(body.toStdString());
        server.setResponse("/content/appsync", {200, body});
        const auto bad = run(QUrl(server.url("/content/appsync")));
        EXPECT_EQ(bad.code, sync_codes::koServer);
        EXPECT_EQ(bad.message, QStringLiteral("Server error (HTTP 200)"));
        // No variable row from the bad answer is stored, even though the second body is otherwise
        // a well-formed answer.
        EXPECT_TRUE(course.select(QStringLiteral("SELECT 1 FROM variable WHERE name LIKE 'caf%'")).empty());
    }
    bool told = false;
    for (const auto &r : logs.withTag("sync"))
        told = told || r.message.startsWith(QStringLiteral("syncNow : réponse serveur invalide (HTTP 200)"));
    EXPECT_TRUE(told);

    // The port is kept before closing, so the next run targets an address nothing is listening on.
    const quint16 port = server.port();
    server.close();
    // A refused connection gives the network code and a message starting "Network error: ". The
    // log must tag it kind=reseau.
    const auto refused = run(QUrl(QStringLiteral("http://127.0.0.1:%1/content/appsync").arg(port)));
    EXPECT_EQ(refused.code, sync_codes::network);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("Network error: "))) << refused.message.toStdString();
    bool reseau = false;
    for (const auto &r : logs.withTag("sync"))
        reseau = reseau || r.message.contains(QStringLiteral("(kind=reseau)"));
    EXPECT_TRUE(reseau);
}

// One row of 50,000 members: read member by member into an ordered object, such an answer kept
// the synchronisation busy for minutes (200,000 members, more than two). It is refused while it
// is read, as the server's fault, and nothing of it is applied.
TEST_F(SyncTransportTest, AnAnswerWithAnObjectOfManyMembersIsTheServersFault)
{
    // One variable row with its name and value plus 50,000 numbered extra members.
    QByteArray row = R"({"name":"wide","value":"1")";
    for (int i = 0; i < 50000; ++i)
        row += ",\"c" + QByteArray::number(i) + "\":" + QByteArray::number(i);
    row += "}";
    server.setResponse("/content/appsync", {200, R"({"result":"OK","syncDate":5,"data":{"variable":[)" + row + "]}}"});
    CourseDb course;
    auto handle = std::make_shared<SqlDatabase>(course.db->connection());
    const auto result = await(runSync(handle, std::nullopt, QStringLiteral("ana@example.com"), QStringLiteral("pw"), 10000,
                                      QUrl(server.url("/content/appsync")), false, SyncInfo{}, {}));
    EXPECT_EQ(result.code, sync_codes::koServer);
    EXPECT_EQ(result.message, QStringLiteral("Server error (HTTP 200)"));
    // No row named wide is stored, so the whole answer was rejected, not applied in part.
    EXPECT_TRUE(course.select(QStringLiteral("SELECT 1 FROM variable WHERE name = 'wide'")).empty());
}

// The peer presents a certificate the client has no reason to accept, so the TLS handshake must
// fail before any HTTP is sent.
TEST(SyncTransportTls, ASelfSignedServerIsRefusedAsSsl)
{
    QTemporaryDir dir;
    QProcess openssl;
    // A fresh key and self-signed certificate for the loopback address go into a temporary
    // directory.
    openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                                              "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
    // Without an openssl tool the test is skipped rather than failed.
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
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (auto *socket = server.nextPendingConnection()) {
            // Counts every read on an accepted socket; it stays at zero only if no request bytes
            // ever arrive.
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket, &answered] {
                ++answered;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
            });
        }
    });
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));

    CourseDb course;
    auto handle = std::make_shared<SqlDatabase>(course.db->connection());
    LogCapture logs;
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/content/appsync").arg(server.serverPort()));
    const auto result = await(runSync(handle, std::nullopt, QStringLiteral("ana@example.com"), QStringLiteral("pw"), 10000, url,
                                      false, SyncInfo{}, {}));
    EXPECT_EQ(result.code, sync_codes::network);
    // The failed handshake is a network result, nothing was read by the server, and the log names
    // the kind as ssl.
    EXPECT_EQ(answered, 0);
    bool ssl = false;
    for (const auto &r : logs.withTag("sync"))
        ssl = ssl || r.message.contains(QStringLiteral("(kind=ssl)"));
    EXPECT_TRUE(ssl);
}

TEST(SyncTransportErrorKind, NamesTheKindForLogs)
{
    // Handshake and socket errors get short kind names; any other error is named by its type.
    EXPECT_EQ(transportErrorKind(std::make_exception_ptr(TlsHandshakeError("x"))), "ssl");
    EXPECT_EQ(transportErrorKind(std::make_exception_ptr(SocketError("x"))), "reseau");
    EXPECT_EQ(transportErrorKind(std::make_exception_ptr(HttpProtocolError("x"))), "HttpProtocolError");
    // The last byte of a multi-byte sequence comes in a later chunk than its first, and the whole
    // sequence still decodes to one letter.
    EXPECT_EQ(utf8BodyFromChunks({"caf", "\xc3", "\xa9"}), QStringLiteral("café"));
}
