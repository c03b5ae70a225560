#pragma once

// How a synchronisation request travels: one HTTPS POST under one deadline for the whole
// exchange (connecting, sending, waiting and downloading), with progress per received chunk.

#include "core/network/http_errors.h"
#include "core/network/http_send.h"
#include "features/sync/sync_progress.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace tolva {

// A TLS handshake or certificate failure; its type name marks it as "ssl" in the logs.
TOLVA_ERROR_TYPE(TlsHandshakeError, HttpConnectionError)
// The connection could not be made or broke; "reseau" in the logs.
TOLVA_ERROR_TYPE(SocketError, HttpConnectionError)

struct SyncTransportAnswer {
    QString body;
    int status = 0;
};

// From the request body (UTF-8 JSON) to the answer's text and status.
using SyncTransport = std::function<QCoro::Task<SyncTransportAnswer>(QByteArray body)>;

struct SyncTransportOptions {
    std::optional<QString> authenticationMethod;
    QString email;
    SyncProgressCallback onProgress;
    QString password;
    qint64 timeoutMs = 31000;
    QUrl url;
    // An answer past this size fails (HttpProtocolError): the same limit as content downloads.
    qint64 maxBytes = kHttpBodyMaxBytes;
};

// Each call has its own client. Failures: TimeoutError when the deadline passes (the
// connection is closed at once), TlsHandshakeError, SocketError, HttpProtocolError, ArgumentError
// for an address the policy refuses. A body that is not UTF-8 is an answer (the server's fault,
// not the network's): its text is what utf8BodyFromChunks makes of it.
SyncTransport httpSyncTransport(SyncTransportOptions options);

// The received chunks joined and decoded as UTF-8. A byte that no well-formed sequence holds
// becomes the unpaired surrogate U+DC00 + byte, so that the text is no valid answer
// (decodeSyncAnswer) and its log still shows what came.
QString utf8BodyFromChunks(const std::vector<QByteArray> &chunks);

// For logs: "ssl" for TLS failures, "reseau" for socket failures, else the error's type name.
QString transportErrorKind(std::exception_ptr error);

} // namespace tolva
