#pragma once

// Failures of the application's HTTP exchanges. Their texts never hold an address's query.

#include "core/errors.h"

#include <QUrl>

namespace tolva {

// The server could not be reached or the connection broke (name resolution, refused or lost
// connection, TLS handshake or certificate failure).
TOLVA_ERROR_TYPE(HttpConnectionError, TolvaError)
// The TLS handshake failed or the server's certificate was refused.
TOLVA_ERROR_TYPE(HttpTlsError, HttpConnectionError)
// The server's answer did not follow the protocol.
TOLVA_ERROR_TYPE(HttpProtocolError, TolvaError)
// The answer was larger than the caller accepts; the exchange was aborted. Its type name stays
// that of the protocol error it is.
class HttpBodyTooLargeError : public HttpProtocolError {
public:
    using HttpProtocolError::HttpProtocolError;
};

// An answer that the caller cannot use (for example a status other than 200), with its address.
class HttpError : public TolvaError {
public:
    HttpError(const QString &message, QUrl url, int status = 0)
        : TolvaError(message)
        , _url(std::move(url))
        , _status(status)
    {
    }
    QString typeName() const override { return QStringLiteral("HttpError"); }
    const QUrl &url() const { return _url; }
    // The answer's status when the server gave one, else 0.
    int status() const { return _status; }

private:
    QUrl _url;
    int _status;
};

} // namespace tolva
