/*
 * Sends one synchronisation request as an HTTPS POST and collects the answer. It builds and checks
 * the URL, sets the JSON content type and authorization, and then reads chunks as they arrive
 * under one deadline, reporting progress along the way. maxBytes is enforced both from
 * Content-Length and from the bytes actually received. Connection failures become typed errors,
 * while HTTP error statuses come back as answers. utf8BodyFromChunks decodes the body and marks
 * invalid bytes as lone surrogates, and transportErrorKind labels errors for the logs.
 */
#include "features/sync/sync_transport.h"

#include "core/clock.h"
#include "core/network/http_send.h"
#include "core/network/reply_watch.h"
#include "core/network/secret_filter.h"
#include "core/network/url_policy.h"
#include "features/sync/sync_wire.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tolva {

namespace {

// SSL handshake failure becomes TlsHandshakeError, and protocol or unknown-server errors become
// HttpProtocolError. Everything else becomes SocketError. The message first passes through
// withoutQuery with the URL.
[[noreturn]] void throwSyncReplyFailure(QNetworkReply *reply, const QUrl &url)
{
    const auto e = reply->error();
    const QString text = withoutQuery(reply->errorString(), url);
    if (e == QNetworkReply::SslHandshakeFailedError)
        throw TlsHandshakeError(text);
    if (e == QNetworkReply::ProtocolFailure || e == QNetworkReply::ProtocolUnknownError ||
        e == QNetworkReply::ProtocolInvalidOperationError || e == QNetworkReply::UnknownServerError)
        throw HttpProtocolError(text);
    throw SocketError(text);
}

QCoro::Task<SyncTransportAnswer> postSyncRequest(SyncTransportOptions options, QByteArray body)
{
    const QUrl url = syncRequestUrl(options.url, options.authenticationMethod);
    requireAllowedRequestUrl(url);
    // Does nothing when no callback is set.
    const auto report = [&options](SyncProgress p) {
        if (options.onProgress)
            options.onProgress(p);
    };

    // A client of its own for this call; released with the reply when the call ends.
    auto *client = new QNetworkAccessManager;
    QNetworkRequest request = detail::policedRequest(url);
    request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    const QByteArray authorization = syncAuthorization(options.email, options.password);
    // An answer that echoes the request never brings it into a record.
    rememberAuthorization(QString::fromLatin1(authorization));
    request.setRawHeader("authorization", authorization);
    QNetworkReply *reply = client->post(request, body);
    detail::ExchangeOwner owner{client, reply};
    detail::ReplyWatch watch(reply);
    // One budget for connecting, sending, waiting for the head and downloading.
    watch.armDeadline(options.timeoutMs);
    report({SyncPhase::contacting, 0, std::nullopt, 0, std::nullopt, std::nullopt});

    std::vector<QByteArray> chunks;
    qint64 received = 0;
    std::optional<qint64> total;
    bool headed = false;
    // Runs once, on the first final head. It waits while the status is unknown or is a followed
    // redirect, since those heads belong to an intermediate reply. A Content-Length over maxBytes
    // aborts before any body is read. A missing, invalid or negative length leaves total unset.
    const auto takeHead = [&] {
        if (headed)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || detail::isFollowedRedirectStatus(status.toInt()))
            return;
        headed = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        bool ok = false;
        const qint64 n = length.toLongLong(&ok);
        if (length.isValid() && ok && n >= 0)
            total = n;
        if (total && *total > options.maxBytes) {
            watch.abort();
            throwBodyTooLarge(options.maxBytes);
        }
        report({SyncPhase::downloading, 0, total, 0, std::nullopt, std::nullopt});
    };
    const auto takeChunk = [&] {
        if (reply->bytesAvailable() <= 0)
            return;
        takeHead();
        // Checks before reading, so the stored body never exceeds maxBytes. With maxBytes 100, 90
        // received and 20 available, the exchange aborts.
        if (received + reply->bytesAvailable() > options.maxBytes) {
            watch.abort();
            throwBodyTooLarge(options.maxBytes);
        }
        QByteArray chunk = reply->readAll();
        received += chunk.size();
        chunks.push_back(std::move(chunk));
        report({SyncPhase::downloading, received, total, 0, std::nullopt, std::nullopt});
    };
    while (true) {
        // Drains what is available before testing for the end, so bytes that arrive with the
        // finish are kept.
        takeChunk();
        if (reply->isFinished())
            break;
        co_await watch.next();
        try {
            watch.throwIfRedirectRefused();
        } catch (const ArgumentError &refused) {
            // A redirect elsewhere is the server's doing, not ours: a failed exchange.
            throw HttpProtocolError(refused.text());
        }
        // Each wake checks the deadline: the connection is aborted first, then TimeoutError
        // carries the budget.
        if (watch.timedOut()) {
            watch.abort();
            throw TimeoutError(options.timeoutMs);
        }
        // Reads the head on each wake, so the downloading phase and total are reported even before
        // body bytes arrive.
        takeHead();
    }
    // A last read after the finish collects anything still buffered.
    takeChunk();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    // An error status is still an answer; a failure of the connection itself is not.
    if (!status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
        throwSyncReplyFailure(reply, url);
    // Only an informational status, below 200, gets here without a final answer.
    if (status.toInt() < 200)
        throw HttpProtocolError(QStringLiteral("No final answer (HTTP %1)").arg(status.toInt()));
    // Handles the head when no body bytes ever arrived.
    takeHead();
    co_return SyncTransportAnswer{utf8BodyFromChunks(chunks), status.toInt()};
}

} // namespace

SyncTransport httpSyncTransport(SyncTransportOptions options)
{
    // The options are copied into the transport, and each call creates its own client through
    // postSyncRequest.
    return [options](QByteArray body) { return postSyncRequest(options, std::move(body)); };
}

namespace {

// The length of the well-formed UTF-8 sequence at `p`, 0 when none starts there.
int utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    // Lead bytes C2–DF start two-byte sequences, E0–EF three-byte and F0–F4 four-byte. C0, C1,
    // F5–FF and stray continuation bytes give 0. For E0, ED, F0 and F4 the second byte's range
    // narrows to exclude overlong forms, surrogates and values above U+10FFFF. For example, E0 80
    // 80 gives 0.
    const unsigned char b = *p;
    if (b < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (b >= 0xc2 && b <= 0xdf) {
        length = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
        length = 3;
        if (b == 0xe0)
            low = 0xa0;
        else if (b == 0xed)
            high = 0x9f; // no surrogates
    } else if (b >= 0xf0 && b <= 0xf4) {
        length = 4;
        if (b == 0xf0)
            low = 0x90;
        else if (b == 0xf4)
            high = 0x8f;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the body gives 0.
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xbf)
            return 0;
    return length;
}

} // namespace

QString utf8BodyFromChunks(const std::vector<QByteArray> &chunks)
{
    qsizetype size = 0;
    for (const auto &c : chunks)
        size += c.size();
    QByteArray bytes;
    bytes.reserve(size);
    for (const auto &c : chunks)
        bytes += c;
    try {
        // Fast path: a strictly valid body is returned as decoded; a FormatError falls through to
        // the byte-by-byte pass.
        return decodeUtf8Strict(bytes);
    } catch (const FormatError &) {
    }
    // Each byte outside a well-formed sequence becomes the unpaired surrogate U+DC00 + byte:
    // the text says what came and can never be taken for an answer.
    QString text;
    text.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *end = p + bytes.size();
    // Decodes each longest run of valid sequences at once, then maps one bad byte. For example,
    // 'a' FF 'b' becomes "a", U+DCFF, "b".
    while (p < end) {
        const auto *run = p;
        for (int n; p < end && (n = utf8SequenceLength(p, end)) > 0;)
            p += n;
        if (p > run)
            text += QString::fromUtf8(reinterpret_cast<const char *>(run), p - run);
        if (p < end)
            text += QChar(char16_t(0xdc00 | *p++));
    }
    return text;
}

QString transportErrorKind(std::exception_ptr error)
{
    // Classification goes by substrings of the error's type name. The TLS names are checked before
    // Socket; any other type name is returned as it is.
    const QString type = describeError(error).typeName;
    if (type.contains(QLatin1String("Handshake")) || type.contains(QLatin1String("Tls")) ||
        type.contains(QLatin1String("Certificate")))
        return QStringLiteral("ssl");
    if (type.contains(QLatin1String("Socket")))
        return QStringLiteral("reseau");
    return type;
}

} // namespace tolva
