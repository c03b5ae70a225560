#pragma once

// The one helper for the application's simple server calls: one GET, or one form-encoded
// POST, with headers, under one time limit for the whole exchange.
//
//   HttpResponse r = co_await tolvaHttpSend(url, 15000, HttpForm{{"email", email}});
//   if (r.status == 200) ...
//
// Every status is a result; failures are TimeoutError (the limit passed; the connection is
// closed), HttpConnectionError, HttpProtocolError, FormatError (the body is not UTF-8) and
// ArgumentError (an address that is not https, loopback excepted, at the start or as the target
// of a redirect). TLS errors are never ignored. Nothing is logged. A body announced or grown
// past `maxBytes` ends the exchange with HttpProtocolError (the same limit as content
// downloads: an answer from outside never fills the memory).

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace tolva {

// Entries in the order in which they are sent.
using HttpForm = std::vector<std::pair<QString, QString>>;
using HttpHeaders = std::vector<std::pair<QString, QString>>;

// The largest body read from a server: content downloads, simple calls, the synchronisation's
// answer and sounds alike.
inline constexpr qint64 kHttpBodyMaxBytes = 64 * 1024 * 1024;

struct HttpResponse {
    int status = 0;
    QString body;
    bool operator==(const HttpResponse &) const = default;
};

QCoro::Task<HttpResponse> tolvaHttpSend(QUrl address, qint64 timeLimitMs, std::optional<HttpForm> form = std::nullopt,
                                        HttpHeaders headers = {}, bool readBody = true, qint64 maxBytes = kHttpBodyMaxBytes);

// The failure of an answer past `maxBytes` bytes; the exchange has been aborted.
[[noreturn]] void throwBodyTooLarge(qint64 maxBytes);

// application/x-www-form-urlencoded: key=value joined with "&"; a space is "+", the unreserved
// characters stay, every other UTF-8 byte is %XX in upper case.
QString encodeForm(const HttpForm &form);

// Strict UTF-8 (malformed input throws FormatError); a leading byte-order mark is kept.
QString decodeUtf8Strict(const QByteArray &bytes);

} // namespace tolva
