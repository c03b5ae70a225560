/*
 * A minimal HTTP/1.1 responder on the local host for tests. Each connection is read until one
 * complete request has arrived (its head plus Content-Length bytes). The request is recorded in
 * _requests and answered from a handler, from canned responses keyed by exact path, or from files
 * under _root. Every answer ends by closing the connection. The body can be sent whole or chunked,
 * in timed pieces, held back, stalled after a number of chunks, or gated by offset, so tests can
 * drive slow or broken downloads. Connection objects are freed by the disconnected handler and by
 * close(), so every deferred step first checks that its connection is still in _connections.
 */
#include "local_services/local_content_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTimer>
#include <QUrl>

namespace tolva::services {

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    // Names compare case-insensitively. With duplicate headers, the first match is the one found.
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// State of one client. buffer gathers every byte received; answered marks that the single request
// was taken, after which bytes are only buffered; body, sent and chunksSent track the response in
// progress.
struct LocalContentStore::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool answered = false;
    QByteArray body;
    qsizetype sent = 0;
    int chunksSent = 0;
    bool chunked = false;
};

LocalContentStore::LocalContentStore(QString root, QObject *parent)
    : QObject(parent)
    , _root(std::move(root))
{
    connect(&_server, &QTcpServer::newConnection, this, &LocalContentStore::onNewConnection);
}

LocalContentStore::~LocalContentStore()
{
    close();
}

bool LocalContentStore::listen(quint16 port)
{
    // Binds to the loopback interface only; port 0 lets the system choose one.
    return _server.listen(QHostAddress::LocalHost, port);
}

void LocalContentStore::close()
{
    _server.close();
    // The list is swapped out before iterating. Each socket's signals to this object are cut
    // before abort, so the disconnected handler does not also free the connection.
    for (auto *c : std::exchange(_connections, {})) {
        if (c->socket) {
            c->socket->disconnect(this);
            c->socket->abort();
            c->socket->deleteLater();
        }
        delete c;
    }
}

QString LocalContentStore::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LocalContentStore::writeFile(const QString &relativePath, const QByteArray &content)
{
    const QString path = QDir(_root).filePath(relativePath);
    // Missing parent folders are created. A file that cannot be opened is left unwritten without
    // any report.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

int LocalContentStore::requestCount(const QByteArray &path) const
{
    int n = 0;
    for (const auto &r : _requests)
        if (r.path == path)
            ++n;
    return n;
}

void LocalContentStore::onNewConnection()
{
    // Takes every pending connection on each signal. While _refuse is set, each one is aborted at
    // once and never counted or recorded.
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        if (_refuse) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *c = new Connection;
        c->socket = socket;
        _connections.push_back(c);
        ++_open;
        // The lambdas hold the raw Connection pointer. It stays valid until the disconnected
        // handler frees it, and close() cuts these connections before it deletes.
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { onReadyRead(c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            --_open;
            ++_closed;
            std::erase(_connections, c);
            if (c->socket)
                c->socket->deleteLater();
            delete c;
            emit connectionClosed();
        });
    }
}

void LocalContentStore::onReadyRead(Connection *c)
{
    c->buffer += c->socket->readAll();
    if (c->answered)
        return;
    // Waits for the blank line that ends the head; until then nothing is parsed.
    const qsizetype headEnd = c->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = c->buffer.left(headEnd).split('\n');
    RecordedRequest r;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    r.method = first.value(0);
    r.target = first.value(1);
    // The path is the target up to any '?', so "GET /c/a.json?v=2 HTTP/1.1" gives method GET and
    // path "/c/a.json".
    r.path = r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?'));
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are ignored.
        if (colon <= 0)
            continue;
        r.headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    if (r.hasHeader("Content-Length"))
        length = r.header("Content-Length").toLongLong();
    // Without Content-Length the body is empty. With a head ending at offset 100 and a length of
    // 10, answering waits until 114 bytes are buffered.
    if (c->buffer.size() < headEnd + 4 + length)
        return;
    r.body = c->buffer.mid(headEnd + 4, length);
    c->answered = true;
    _requests.push_back(r);
    emit requestReceived();
    // The request is recorded and signalled even when held; a held connection stays open with no
    // answer sent from here.
    if (_hold)
        return;
    answer(c, r);
}

CannedResponse LocalContentStore::responseFor(const RecordedRequest &request) const
{
    CannedResponse response;
    // The handler comes first, then canned responses by exact path, then files. A handler that
    // returns nothing yields a 404 with an empty body.
    if (_handler) {
        if (auto handled = _handler(request))
            response = *handled;
        else
            response.status = 404;
    } else if (auto it = _canned.find(request.path); it != _canned.end()) {
        response = *it;
    } else {
        // Files of the folder only: a path that leaves it is not found.
        const QString relative = QDir::cleanPath(QUrl::fromPercentEncoding(request.path)).mid(1);
        QFile f(QDir(_root).filePath(relative));
        if (_root.isEmpty() || relative.isEmpty() || relative.startsWith(QLatin1String("..")) ||
            QDir::isAbsolutePath(relative) || !f.open(QIODevice::ReadOnly)) {
            response.status = 404;
            response.body = "not found";
        } else {
            response.body = f.readAll();
        }
    }
    // The override replaces the status from any source and keeps its body and headers.
    if (_statusOverride)
        response.status = *_statusOverride;
    return response;
}

void LocalContentStore::answer(Connection *c, const RecordedRequest &request)
{
    const CannedResponse response = responseFor(request);
    // The reason phrase is the same word for every status.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    head += "Connection: close\r\n";
    bool hasType = false;
    for (const auto &[n, v] : response.headers) {
        head += n + ": " + v + "\r\n";
        hasType = hasType || n.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!hasType)
        head += "Content-Type: application/octet-stream\r\n";
    // Without _announceLength the body goes chunked; with it, the full body size goes in
    // Content-Length.
    c->chunked = !_announceLength;
    if (c->chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "\r\n";
    c->socket->write(head);
    // A HEAD request gets the same head, including the full body's length when one is announced,
    // but no body bytes.
    c->body = request.method == "HEAD" ? QByteArray() : response.body;
    sendNextChunk(c);
}

void LocalContentStore::sendMoreChunks(int count)
{
    // Acts only when a stall limit is set. The limit is raised by count, and every connection gets
    // a new attempt, iterating over a copy because sending can free connections from the list.
    if (!_stallAfter)
        return;
    *_stallAfter += count;
    for (Connection *c : std::vector<Connection *>(_connections))
        sendNextChunk(c);
}

void LocalContentStore::sendNextChunk(Connection *c)
{
    if (!c->socket)
        return;
    // Checks run in order: first the chunk-count stall, then the gate (never asked before the
    // first piece; a refusal retries after 1 ms), then the end of the body.
    if (_stallAfter && c->chunksSent >= *_stallAfter)
        return;
    if (_chunkGate && c->sent > 0 && !_chunkGate(c->sent))
        return sendChunkLater(c, 1);
    const qsizetype remaining = c->body.size() - c->sent;
    // After the last piece, a chunked body gets its terminator, then a graceful close ends the
    // response.
    if (remaining <= 0) {
        if (c->chunked)
            c->socket->write("0\r\n\r\n");
        c->socket->disconnectFromHost();
        return;
    }
    // A chunk size of 0 or less sends the rest at once. A 10-byte body with chunk size 4 goes as
    // 4, 4 and 2 bytes.
    const qsizetype size = _chunkSize > 0 ? std::min<qsizetype>(_chunkSize, remaining) : remaining;
    const QByteArray piece = c->body.mid(c->sent, size);
    if (c->chunked)
        c->socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    else
        c->socket->write(piece);
    c->socket->flush();
    // A client that went away (one that stops reading past its size limit) is noticed while
    // flushing: the socket said disconnected there, and the connection was freed with it.
    if (std::find(_connections.begin(), _connections.end(), c) == _connections.end())
        return;
    // Counted only once the write did not free the connection.
    c->sent += size;
    ++c->chunksSent;
    // In whole-body mode a 0 ms timer still follows, reaching the end-of-body step on the next
    // pass.
    sendChunkLater(c, _chunkSize > 0 ? _chunkIntervalMs : 0);
}

void LocalContentStore::sendChunkLater(Connection *c, int ms)
{
    QPointer<QTcpSocket> socket = c->socket;
    // The timer belongs to this store, and the callback re-checks both the socket pointer and the
    // connection's membership, since either may be gone when it fires.
    QTimer::singleShot(ms, this, [this, c, socket] {
        if (socket && std::find(_connections.begin(), _connections.end(), c) != _connections.end())
            sendNextChunk(c);
    });
}

} // namespace tolva::services
