/*
 * Checks that credentials sent to a sync server never reappear in what the client keeps (the
 * result message, captured log records, Qt console output and the crash report file), and that
 * very long server text is cut in each of those places. A small loopback server built on
 * QTcpServer reads each request until its head and declared body are complete, then writes back
 * whatever a per-test callback makes of that head and closes the connection. Each case installs a
 * file-backed crash recorder and log and console captures, runs one sync against the server,
 * restores the previous reporter and handler, and then searches the gathered text.
 */
#include "core/crash_reporter.h"
#include "core/log.h"
#include "core/network/secret_filter.h"
#include "features/sync/sync_engine.h"
#include "support/course_db.h"

#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace tolva;
using namespace tolva::test;

namespace {

// A server on 127.0.0.1 that answers every request with what `answer` makes of the request's
// head (request line and headers, as they came).
class EchoingServer : public QTcpServer {
public:
    using Answer = std::function<QByteArray(const QByteArray &head)>;
    // Called once per complete request with the head only (request line and headers without the
    // blank line that ends them); its bytes are written to the client as they are, so it must
    // build the whole HTTP response itself.
    Answer answer;

    EchoingServer()
    {
        // One signal can stand for several queued connections, so the loop takes them until
        // nextPendingConnection returns null.
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                // Each socket is parented to its own cleanup: it deletes itself once the client or
                // the server closes the connection.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // A request can arrive over several readyRead signals; take gathers the pieces per
                // socket and answers only when the request is complete.
                connect(socket, &QIODevice::readyRead, socket, [this, socket] { take(socket); });
            }
        });
    }

private:
    // Appends what the socket has to that socket's buffer and does nothing further until both the
    // header terminator and Content-Length bytes of body are in.
    void take(QTcpSocket *socket)
    {
        // operator[] inserts an empty buffer on the first call for a socket, so the same buffer
        // keeps growing across calls.
        QByteArray &got = _pending[socket];
        got += socket->readAll();
        const qsizetype end = got.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // The head excludes the four terminator bytes, so the callback never sees the blank line.
        const QByteArray head = got.left(end);
        qsizetype length = 0;
        // Header names are matched case-insensitively; "content-length:" is 15 characters, so
        // mid(15) is the value, and a value that fails to parse gives 0, as does a missing header,
        // meaning no body is awaited.
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The request is complete once head, terminator and body are all buffered: with a 120-byte
        // head and Content-Length 30 it needs at least 120 + 4 + 30 = 154 bytes.
        if (got.size() < end + 4 + length)
            return;
        // The buffer is dropped before answering, so a later request on the same socket would
        // start empty.
        _pending.remove(socket);
        socket->write(answer(head));
        // disconnectFromHost closes only after pending output has been written, so the answer is
        // not cut off.
        socket->disconnectFromHost();
    }
    QHash<QTcpSocket *, QByteArray> _pending;
};

// Builds a complete response with a fixed reason phrase and "Connection: close"; Content-Length is
// the body's byte count, so a 12-byte body gives "Content-Length: 12".
QByteArray httpAnswer(int status, const QByteArray &type, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type + "\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Serialises the bytes as one JSON string literal, quotes included, so quotes and control
// characters in the head are escaped: a head holding a double quote yields a backslash before it.
QByteArray jsonString(const QByteArray &text)
{
    return QByteArray::fromStdString(nlohmann::json(text.toStdString()).dump());
}

} // namespace

TEST(SyncSecrets, AServerThatEchoesTheRequestNeverBringsTheCredentialsIntoARecord)
{
    // Called at the start and again at the end, so this test begins and ends with no secrets
    // remembered.
    forgetSecrets();
    const QString email = QStringLiteral("ana@example.com");
    // The password holds a space and double quotes, so JSON echoes carry it in escaped form, which
    // the raw search of the report bytes has to allow for.
    const QString password = QStringLiteral("Corr3ct-Horse \"battery\"");
    const QByteArray pair = (email + QLatin1Char(':') + password).toUtf8();
    // Base64 of "email:password" is the form an HTTP Basic Authorization header carries, so an
    // echoed head could hold it even where the plain password never appears.
    const QByteArray basic = pair.toBase64();

    struct Case {
        const char *name;
        EchoingServer::Answer answer;
    };
    // The first two answers echo the request head; the third adds the password and the
    // email:password pair as separate JSON strings; the fourth puts the password, unechoed, into a
    // refusal message.
    const Case cases[] = {
        {"an error page listing the headers",
         [](const QByteArray &head) { return httpAnswer(500, "text/html", "<html><body><pre>" + head + "</pre></body></html>"); }},
        {"a refusal whose message is the request",
         [](const QByteArray &head) { return httpAnswer(200, "application/json", "{\"result\":\"ERROR\",\"message\":" + jsonString(head) + "}"); }},
        {"a JSON echo with the password",
         [&](const QByteArray &head) {
             return httpAnswer(400, "application/json", "{\"request\":" + jsonString(head) + ",\"pw\":" + jsonString(password.toUtf8()) +
                                                            ",\"pair\":" + jsonString(pair) + "}");
         }},
        {"the password in clear in a refusal",
         [&](const QByteArray &) {
             return httpAnswer(200, "application/json", "{\"result\":\"ERROR\",\"message\":" + jsonString("bad password " + password.toUtf8()) + "}");
         }},
    };
    // Each case gets a fresh server, report directory, reporter, captures and course database, so
    // nothing one case records can satisfy or fail another.
    for (const Case &c : cases) {
        EchoingServer server;
        server.answer = c.answer;
        // Listening without a port picks a free one; the sync URL reads it back from serverPort.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QTemporaryDir reports;
        const QString reportPath = reports.filePath(QStringLiteral("crash_reports.jsonl"));
        CrashReporter::setInstance(std::make_shared<LocalCrashRecorder>(reportPath));
        std::vector<QString> console;
        // Installing null restores Qt's default handler and returns the one in place, which is put
        // back after the sync.
        QtMessageHandler previous = qInstallMessageHandler(nullptr);
        // A capture-free lambda is needed to convert to the QtMessageHandler function pointer, so
        // the handler reaches this case's vector through this static pointer.
        static std::vector<QString> *consoleLines = nullptr;
        consoleLines = &console;
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) { consoleLines->push_back(line); });
        LogCapture logs;
        CourseDb course;
        auto handle = std::make_shared<SqlDatabase>(course.db->connection());
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/content/appsync").arg(server.serverPort()));
        // await waits for runSync to finish, so every record the sync makes exists before the
        // search starts.
        const SyncResult result = await(runSync(handle, std::nullopt, email, password, 10000, url, false, SyncInfo{}, {}));
        qInstallMessageHandler(previous);
        // The reporter is cleared before the next case replaces the temporary directory its file
        // lives in.
        CrashReporter::setInstance(nullptr);

        EXPECT_FALSE(result.ok) << c.name;
        QStringList recorded{result.message};
        for (const auto &r : logs.records())
            recorded << r.message << r.errorText << r.stackTrace;
        for (const QString &line : console)
            recorded << line;
        // A refusal is a warning: no report then.
        QFile file(reportPath);
        // When no report was written the file does not open and an empty array stands in for its
        // contents.
        const QByteArray reportBytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        recorded << QString::fromUtf8(reportBytes);
        const QString all = recorded.join(QLatin1Char('\n'));
        // Four forms are searched for: the plain password, its Basic header encoding, a prefix of
        // the password that holds no quotes, and the plain email:password pair.
        for (const QString &secret : {password, QString::fromLatin1(basic), QStringLiteral("Corr3ct-Horse"), QString::fromUtf8(pair)})
            EXPECT_FALSE(all.contains(secret)) << c.name << ": " << qPrintable(secret) << " in\n" << qPrintable(all.left(3000));
        // A JSON line of the report escapes quotes: the escaped form is looked for as well.
        EXPECT_FALSE(reportBytes.contains("Corr3ct")) << c.name;
        EXPECT_TRUE(all.contains(kHiddenSecret)) << c.name << ": the server's text is there, the credential hidden";
    }
    forgetSecrets();
}

// A server's text of megabytes is cut wherever it is kept: in the result's message, the log and
// the crash report.
TEST(SyncSecrets, AServersLongTextIsCutInEveryRecord)
{
    // 4 × 1024 × 1024 = 4,194,304 bytes of one letter, far more than any of the limits checked
    // below.
    const QByteArray huge(4 * 1024 * 1024, 'm');
    const std::pair<const char *, QByteArray> answers[] = {
        {"a refusal", httpAnswer(200, "application/json", "{\"result\":\"ERROR\",\"message\":\"" + huge + "\"}")},
        {"an error page", httpAnswer(500, "text/html", huge)},
    };
    for (const auto &[name, answer] : answers) {
        EchoingServer server;
        // The answer is captured by copy, so the callback still holds it after the loop's
        // structured binding goes away.
        server.answer = [answer = answer](const QByteArray &) { return answer; };
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QTemporaryDir reports;
        const QString reportPath = reports.filePath(QStringLiteral("crash_reports.jsonl"));
        CrashReporter::setInstance(std::make_shared<LocalCrashRecorder>(reportPath));
        LogCapture logs;
        CourseDb course;
        auto handle = std::make_shared<SqlDatabase>(course.db->connection());
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/content/appsync").arg(server.serverPort()));
        const SyncResult result = await(runSync(handle, std::nullopt, QStringLiteral("ana@example.com"), QStringLiteral("pw-long-enough"),
                                                10000, url, false, SyncInfo{}, {}));
        CrashReporter::setInstance(nullptr);
        EXPECT_FALSE(result.ok) << name;
        // The result message may run one character past kServerMessageChars, no further.
        EXPECT_LE(result.message.size(), kServerMessageChars + 1) << name;
        for (const auto &r : logs.records())
            EXPECT_LE(r.message.size(), 2000) << name;
        QFile file(reportPath);
        if (file.open(QIODevice::ReadOnly))
            EXPECT_LT(file.size(), 64 * 1024) << name;
    }
}
