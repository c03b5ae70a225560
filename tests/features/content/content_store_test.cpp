/*
 * Tests how the content store builds its addresses, how it reads timestamps and export dates out
 * of raw text, and how downloadContent behaves against a LocalContentStore serving files from a
 * temporary folder. The download tests cover the progress callback, non-200 statuses, invalid
 * UTF-8, refused addresses, redirects, a body size limit, and the per-chunk and whole-download
 * time limits. The time-limit tests install FakeTimers through Timers::setInstance so that
 * timeouts fire only when the test advances them. The fixture's TearDown clears that instance
 * again.
 */
#include "core/clock.h"
#include "features/content/content_download.h"
#include "features/content/content_store.h"
#include "features/content/content_importer.h"
#include "core/network/http_errors.h"
#include "support/local_content_store.h"
#include "support/qt_test_helpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolva;
using namespace tolva::test;

TEST(ContentStoreAddresses, FollowTheCourseCodeAndTheMappedTranslation)
{
    const QString base = kContentStoreBase;
    EXPECT_TRUE(base.startsWith(QStringLiteral("https://")) && base.endsWith(QStringLiteral("/ios")));
    // The file name puts the translation before the course folder. Course codes and translations
    // go through the same mapping: zh becomes cn, ja becomes jp, and a specialization adds its
    // suffix to the course part, as in es-varco.
    EXPECT_EQ(containerContentUrl(base, Course("en"), "fr").toString(), base + "/en/sw/tolva_content_fr_en.json");
    EXPECT_EQ(containerContentUrl(base, Course("es", kBusinessSpecialization), "zh").toString(),
              base + "/es-varco/sw/tolva_content_cn_es-varco.json");
    EXPECT_EQ(containerContentUrl(base, Course("ja"), "ja").toString(), base + "/jp/sw/tolva_content_jp_jp.json");
    EXPECT_EQ(contentTimestampUrl(base, Course("zh")).toString(), base + "/cn/sw/timestamp.txt");
    EXPECT_EQ(contentTimestampUrl(base, Course("en", kMedicalSpecialization)).toString(), base + "/en-sanvo/sw/timestamp.txt");
}

TEST(ParseContentTimestamp, ReadsTheFirstFieldAsADecimalInteger)
{
    struct Case {
        QString text;
        std::optional<qint64> stamp;
    };
    // The first field is the text before ';' with surrounding whitespace trimmed, and all of it
    // must be decimal digits. So inner spaces, hex, a leading ';', empty text and a 20-digit value
    // too large for qint64 all give nullopt.
    const std::vector<Case> cases = {
        {"1733900000000", 1733900000000},
        {"  1733900000000 ;v42;x\n", 1733900000000},
        {"1733900000000\n", 1733900000000},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {";1733900000000", std::nullopt},
        {"12 34", std::nullopt},
        {"0x1F", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseContentTimestamp(c.text), c.stamp) << c.text.toStdString();
}

TEST(ExtractContentExportDate, FindsTheFirstStampInTheRawText)
{
    struct Case {
        QString json;
        std::optional<qint64> stamp;
    };
    // The stamp may be a bare number or a quoted string, with whitespace or a newline around the
    // colon. The first occurrence in the text wins even when a nested key follows. A null or
    // non-numeric value gives nullopt rather than a later match.
    const std::vector<Case> cases = {
        {R"({"export_date": 1733900000000, "cards": []})", 1733900000000},
        {R"({"cards":[],"export_date":"1733900000001"})", 1733900000001},
        {"{\"export_date\" :\n \"42\"}", 42},
        {R"({"export_date": 1, "x": {"export_date": 2}})", 1},
        {R"({"cards": []})", std::nullopt},
        {R"({"export_date": null})", std::nullopt},
        {R"({"export_date": "soon"})", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(extractContentExportDate(c.json.toUtf8()), c.stamp) << c.json.toStdString();
}

namespace {
class DownloadContentTest : public ::testing::Test {
protected:
    // The server must be listening before any test asks it for a url.
    void SetUp() override { ASSERT_TRUE(server.listen()); }
    // Clears any FakeTimers a test installed so it does not carry over into the next test.
    void TearDown() override { Timers::setInstance(nullptr); }

    QTemporaryDir root;
    // Declared after root, so the folder exists before the server is built to serve it.
    LocalContentStore server{root.path()};
};
} // namespace

TEST_F(DownloadContentTest, ReturnsTheTextAndReportsProgressAfterEveryChunk)
{
    // The two-byte é checks that the text is decoded as UTF-8. The 3000 spaces of padding make the
    // body span at least four 1000-byte chunks.
    const QByteArray content = "{\"export_date\": 5, \"cards\": [\"caf\xc3\xa9\"]}" + QByteArray(3000, ' ');
    server.writeFile("en/sw/tolva_content_fr_en.json", content);
    server.setChunks(1000, 40); // far enough apart that a busy machine still reads them one by one
    std::vector<std::pair<qint64, qint64>> progress;
    const QString text = await(downloadContent(QUrl(server.url("/en/sw/tolva_content_fr_en.json")),
                                               [&](qint64 received, qint64 total) { progress.emplace_back(received, total); }));
    EXPECT_EQ(text, QString::fromUtf8(content));
    // At least two reports show that progress comes per chunk and not only once at the end. Every
    // report carries the announced total, received grows strictly, and the last report equals the
    // full size.
    ASSERT_GE(progress.size(), 2u);
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].second, content.size());
        if (i > 0) {
            EXPECT_GT(progress[i].first, progress[i - 1].first);
        }
    }
    EXPECT_EQ(progress.back().first, content.size());
}

TEST_F(DownloadContentTest, WithoutAnnouncedLengthTheTotalIsMinusOne)
{
    server.writeFile("en/sw/timestamp.txt", "1733900000000;x");
    server.setAnnounceLength(false);
    std::vector<qint64> totals;
    EXPECT_EQ(await(downloadContent(QUrl(server.url("/en/sw/timestamp.txt")), [&](qint64, qint64 t) { totals.push_back(t); })),
              QStringLiteral("1733900000000;x"));
    ASSERT_FALSE(totals.empty());
    // Without a Content-Length header, the total passed to the callback is -1.
    EXPECT_EQ(totals.front(), -1);
}

TEST_F(DownloadContentTest, AStatusOtherThan200FailsWithTheStatusInTheMessage)
{
    // Even 204, a success status, fails, because only 200 is accepted. The error carries the
    // status in its message and the requested url.
    for (int status : {404, 500, 204}) {
        server.setStatusOverride(status);
        try {
            await(downloadContent(QUrl(server.url("/en/sw/timestamp.txt"))));
            ADD_FAILURE() << "no error for " << status;
        } catch (const HttpError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("Téléchargement du contenu échoué (HTTP %1)").arg(status));
            EXPECT_EQ(e.url(), QUrl(server.url("/en/sw/timestamp.txt")));
        }
    }
}

TEST_F(DownloadContentTest, MalformedUtf8AndRefusedAddressesFail)
{
    // Byte 0xff never occurs in valid UTF-8, so decoding fails with FormatError.
    server.writeFile("en/sw/timestamp.txt", "17339\xff");
    EXPECT_EQ(captureError([&] { await(downloadContent(QUrl(server.url("/en/sw/timestamp.txt")))); }).typeName,
              QStringLiteral("FormatError"));
    // The non-local http address is refused before any request is sent, so only the first download
    // reached the server.
    EXPECT_EQ(captureError([&] { await(downloadContent(QUrl("http://content.example.com/en/sw/timestamp.txt"))); }).typeName,
              QStringLiteral("ArgumentError"));
    EXPECT_TRUE(server.requests().size() == 1);
}

TEST_F(DownloadContentTest, EachChunkHasItsOwnTimeLimit)
{
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    server.writeFile("en/sw/big.json", QByteArray(30, 'a'));
    server.setChunks(10, 1);
    server.setStallAfterChunks(2);

    test::detail::Outcome<QString> out;
    qint64 received = 0;
    // The third argument is the per-chunk limit of 1000 ms. The server sends two 10-byte chunks
    // and then stalls.
    auto runner = test::detail::settle(downloadContent(QUrl(server.url("/en/sw/big.json")), [&](qint64 r, qint64) { received = r; }, 1000),
                                       &out);
    ASSERT_TRUE(processUntil([&] { return received == 20; }));
    // The timer restarted when the second chunk arrived at received 20, so 999 ms later it has not
    // fired and 1 ms more ends the download.
    timers->advance(999);
    processEvents();
    EXPECT_FALSE(out.done);
    timers->advance(1);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    EXPECT_EQ(describeError(out.error).typeName, QStringLiteral("TimeoutError"));
    // A timeout also closes the connection on the server side.
    EXPECT_TRUE(processUntil([&] { return server.closedConnections() == 1; }));
}

TEST_F(DownloadContentTest, AHeldRequestEndsAtTheLimit)
{
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    server.setHold(true);
    test::detail::Outcome<QString> out;
    auto runner = test::detail::settle(downloadContent(QUrl(server.url("/en/sw/timestamp.txt")), {}, 60000), &out);
    // Waiting until the request has arrived and its events have run makes sure the timer is armed
    // before time is advanced.
    ASSERT_TRUE(processUntil([&] { return server.requests().size() == 1; }));
    processEvents();
    // The limit also covers waiting for the response head, which the held server never sends.
    timers->advance(60000);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    EXPECT_EQ(describeError(out.error).typeName, QStringLiteral("TimeoutError"));
}

TEST_F(DownloadContentTest, AWholeLimitClosesTheDownloadEvenWhileChunksArrive)
{
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    server.writeFile("en/sw/big.json", QByteArray(30, 'a'));
    server.setChunks(10, 1);
    server.setStallAfterChunks(1);
    test::detail::Outcome<QString> out;
    qint64 received = 0;
    auto runner = test::detail::settle(
        downloadContent(QUrl(server.url("/en/sw/big.json")), [&](qint64 r, qint64) { received = r; }, 60000, 45000), &out);
    ASSERT_TRUE(processUntil([&] { return received == 10; })) << "the head and the first chunk arrive";
    timers->advance(44999);
    processEvents();
    EXPECT_FALSE(out.done);
    timers->advance(1);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    const auto info = describeError(out.error);
    EXPECT_EQ(info.typeName, QStringLiteral("TimeoutError"));
    // The message names the whole limit, not the chunk limit.
    EXPECT_EQ(info.text, QStringLiteral("Time limit of 45000 ms passed"));
    EXPECT_TRUE(processUntil([&] { return server.closedConnections() == 1; }));
}

TEST_F(DownloadContentTest, AServerTricklingBytesWithinEachChunkLimitIsCutAfterFiveMinutes)
{
    auto timers = std::make_shared<FakeTimers>();
    Timers::setInstance(timers);
    server.writeFile("en/sw/big.json", QByteArray(30, 'a'));
    server.setChunks(1, 0);
    server.setStallAfterChunks(1);
    test::detail::Outcome<QString> out;
    qint64 received = 0;
    // As the content update downloads: every limit left at its default.
    auto runner = test::detail::settle(downloadContent(QUrl(server.url("/en/sw/big.json")), [&](qint64 r, qint64) { received = r; }),
                                       &out);
    ASSERT_TRUE(processUntil([&] { return received == 1; }));
    // One byte every 50 seconds: each chunk comes well within the 60-second limit.
    for (int step = 1; step < 6; ++step) {
        timers->advance(50000);
        server.sendMoreChunks(1);
        ASSERT_TRUE(processUntil([&] { return received == step + 1; })) << step;
        EXPECT_FALSE(out.done) << step;
    }
    // At 299999 ms nothing has fired. At 300000 the default whole limit ends the download, while
    // the last chunk's 60-second limit would run until 310000.
    timers->advance(49999);
    processEvents();
    EXPECT_FALSE(out.done);
    timers->advance(1);
    ASSERT_TRUE(processUntil([&] { return out.done; }));
    const auto info = describeError(out.error);
    EXPECT_EQ(info.typeName, QStringLiteral("TimeoutError"));
    EXPECT_EQ(info.text, QStringLiteral("Time limit of 300000 ms passed"));
    EXPECT_TRUE(processUntil([&] { return server.closedConnections() == 1; }));
}

TEST_F(DownloadContentTest, EveryRedirectIsHeldToTheAddressPolicyOfTheFirstRequest)
{
    server.writeFile("en/sw/timestamp.txt", "42");
    server.setResponse("/moved", CannedResponse(302, {}, {{"Location", server.url("/en/sw/timestamp.txt").toUtf8()}}));
    server.setResponse("/relative", CannedResponse(301, {}, {{"Location", "/en/sw/timestamp.txt"}}));
    // Both an absolute Location and a path-only Location resolve to the same local file.
    for (const char *path : {"/moved", "/relative"})
        EXPECT_EQ(await(downloadContent(QUrl(server.url(QString::fromLatin1(path))))), QStringLiteral("42")) << path;

    struct Case {
        const char *target;
        const char *error;
    };
    // The client itself never follows a scheme it does not speak: the answer stays the redirect.
    for (const auto &[target, expected] : {Case{"http://example.com/en/sw/timestamp.txt?token=secret", "ArgumentError"},
                                           Case{"ftp://127.0.0.1/timestamp.txt", "HttpError"}}) {
        SCOPED_TRACE(target);
        // Clears the log so the count checked below covers only this case.
        server.clearRequests();
        server.setResponse("/away", CannedResponse(302, {}, {{"Location", target}}));
        server.setResponse("/hop", CannedResponse(307, {}, {{"Location", server.url("/away").toUtf8()}}));
        const auto error = captureError([&] { await(downloadContent(QUrl(server.url("/hop")))); });
        EXPECT_EQ(error.typeName, QString::fromLatin1(expected)) << error.text.toStdString();
        // The refused target's query must not leak into the error text.
        EXPECT_FALSE(error.text.contains(QStringLiteral("secret")));
        // Only /hop and /away are requested.
        EXPECT_EQ(server.requests().size(), 2u) << "the refused target is never asked";
    }
}

TEST_F(DownloadContentTest, ABodyPastTheSizeLimitFailsWhetherItsLengthIsAnnouncedOrNot)
{
    server.writeFile("en/sw/big.json", QByteArray(5000, 'a'));
    server.setChunks(1000, 1);
    const QUrl url(server.url("/en/sw/big.json"));
    for (const bool announce : {true, false}) {
        SCOPED_TRACE(announce);
        server.setAnnounceLength(announce);
        qint64 received = 0;
        const auto error = captureError([&] {
            // The fifth argument is the size limit. The two time limits are passed at their named
            // defaults.
            await(downloadContent(url, [&](qint64 r, qint64) { received = r; }, kContentDownloadTimeoutMs, kContentDownloadTotalLimitMs, 2500));
        });
        EXPECT_EQ(error.typeName, QStringLiteral("HttpError"));
        EXPECT_EQ(error.text, QStringLiteral("Content download larger than 2500 bytes: refused"));
        // Progress never reports more than the limit, with or without an announced length.
        EXPECT_LE(received, 2500);
        // A body of exactly the limit is whole.
        EXPECT_EQ(await(downloadContent(url, {}, kContentDownloadTimeoutMs, kContentDownloadTotalLimitMs, 5000)).size(), 5000);
    }
}
