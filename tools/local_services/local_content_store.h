#pragma once

// A small HTTP/1.1 server on 127.0.0.1 (tests, and the trial services' files): serves the files of a folder (a content
// store: "<code>/sw/timestamp.txt", "<code>/sw/tolva_content_<t>_<code>.json") and answers by
// switches: fixed answers per path, status codes, slow chunks, held or stalled connections,
// refused connections. It records every request.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tolva::services {

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray path;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // in the order received
    QByteArray body;
    bool hasHeader(const QByteArray &name) const;
    QByteArray header(const QByteArray &name) const; // first one, case-insensitive
};

struct CannedResponse {
    CannedResponse(int s = 200, QByteArray b = {}, std::vector<std::pair<QByteArray, QByteArray>> h = {})
        : status(s)
        , body(std::move(b))
        , headers(std::move(h))
    {
    }
    int status;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

class LocalContentStore : public QObject {
    Q_OBJECT
public:
    // Files are served from `root` (no folder: only canned answers and handlers).
    explicit LocalContentStore(QString root = {}, QObject *parent = nullptr);
    ~LocalContentStore() override;

    // Starts listening on 127.0.0.1 on a free port (or `port`); false when it cannot.
    bool listen(quint16 port = 0);
    void close();
    quint16 port() const { return _server.serverPort(); }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    QString url(const QString &pathAndQuery) const { return baseUrl() + pathAndQuery; }

    // Writes a file under the served folder (parents created).
    void writeFile(const QString &relativePath, const QByteArray &content);

    // Switches.
    void setResponse(const QByteArray &path, CannedResponse response) { _canned[path] = std::move(response); }
    void clearResponses() { _canned.clear(); }
    void setHandler(std::function<std::optional<CannedResponse>(const RecordedRequest &)> handler)
    {
        _handler = std::move(handler);
    }
    // Every answer has this status (and its file or canned body) when set.
    void setStatusOverride(std::optional<int> status) { _statusOverride = status; }
    // Bodies are sent in chunks of `size` bytes, `intervalMs` apart (real time; keep it small).
    void setChunks(int size, int intervalMs)
    {
        _chunkSize = size;
        _chunkIntervalMs = intervalMs;
    }
    // A chunk after the first waits until this says the client took the `sent` bytes before it
    // (event order rather than time: a busy machine would read several chunks at once).
    void setChunkGate(std::function<bool(qint64 sent)> gate) { _chunkGate = std::move(gate); }
    // Without Content-Length (chunked transfer encoding).
    void setAnnounceLength(bool announce) { _announceLength = announce; }
    // Reads the request and never answers.
    void setHold(bool hold) { _hold = hold; }
    // Sends the head and this many chunks, then nothing more (the connection stays open).
    void setStallAfterChunks(std::optional<int> chunks) { _stallAfter = chunks; }
    // A stalled connection sends `count` more chunks, then stalls again (a trickling server).
    void sendMoreChunks(int count);
    // Closes every new connection at once, without answering.
    void setRefuse(bool refuse) { _refuse = refuse; }

    // The answer to a request by the rules above (handler, canned answers, files), without the
    // connection switches; the trial services answer the requests of their own server with it.
    CannedResponse responseFor(const RecordedRequest &request) const;

    const std::vector<RecordedRequest> &requests() const { return _requests; }
    int requestCount(const QByteArray &path) const;
    void clearRequests() { _requests.clear(); }
    int openConnections() const { return _open; }
    int closedConnections() const { return _closed; }

signals:
    void requestReceived();
    void connectionClosed();

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(Connection *c);
    void answer(Connection *c, const RecordedRequest &request);
    void sendNextChunk(Connection *c);
    void sendChunkLater(Connection *c, int ms);

    QString _root;
    QTcpServer _server;
    QHash<QByteArray, CannedResponse> _canned;
    std::function<std::optional<CannedResponse>(const RecordedRequest &)> _handler;
    std::optional<int> _statusOverride;
    int _chunkSize = 0;
    int _chunkIntervalMs = 0;
    std::function<bool(qint64)> _chunkGate;
    bool _announceLength = true;
    bool _hold = false;
    std::optional<int> _stallAfter;
    bool _refuse = false;
    std::vector<RecordedRequest> _requests;
    std::vector<Connection *> _connections;
    int _open = 0;
    int _closed = 0;
};

} // namespace tolva::services
