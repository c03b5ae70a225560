/*
 * Downloads a text resource over HTTP under a per-step idle limit and an optional overall
 * deadline, and returns the body decoded as strict UTF-8. The URL must first pass the request
 * policy. A fresh QNetworkAccessManager then sends a GET, and ReplyWatch wakes the coroutine on
 * reply activity and reports timeouts. The loop waits for the status head, then either drains and
 * rejects a non-200 answer or gathers the body chunk by chunk, calling onProgress after each
 * chunk.
 */
#include "core/content/content_download.h"

#include "core/errors.h"
#include "core/network/http_errors.h"
#include "core/network/http_send.h"
#include "core/network/reply_watch.h"
#include "core/network/url_policy.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tolva {

QCoro::Task<QString> downloadContent(QUrl url, DownloadProgress onProgress, qint64 timeoutMs, std::optional<qint64> totalLimitMs)
{
    requireAllowedRequestUrl(url);

    auto *client = new QNetworkAccessManager;
    QNetworkReply *reply = client->get(QNetworkRequest(url));
    detail::ExchangeOwner owner{client, reply};

    detail::ReplyWatch watch(reply);
    if (totalLimitMs)
        watch.armDeadline(*totalLimitMs);
    // The error names the overall limit if the deadline passed and the per-step limit otherwise;
    // the reply is aborted before the throw either way. Example: a 30000 step limit with a passed
    // 120000 deadline gives TimeoutError(120000).
    auto timedOut = [&] {
        const bool whole = watch.deadlinePassed();
        watch.abort();
        return TimeoutError(whole ? *totalLimitMs : timeoutMs);
    };

    // Opening and sending: each step within the limit, up to the head of the answer.
    watch.arm(timeoutMs);
    bool sent = false;
    // This loop also ends when the reply finishes without a status, as with a failed connection.
    while (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !reply->isFinished()) {
        co_await watch.next();
        if (watch.timedOut())
            throw timedOut();
        // The limit is re-armed once, when the request goes out, so connecting and waiting for the
        // head each get a full timeoutMs.
        if (watch.requestSent() && !sent) {
            sent = true;
            watch.arm(timeoutMs);
        }
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        detail::throwReplyFailure(reply, url);

    if (status.toInt() != 200) {
        // The body is read and dropped, within one limit.
        watch.arm(timeoutMs);
        while (!reply->isFinished()) {
            reply->readAll();
            co_await watch.next();
            if (watch.timedOut())
                throw timedOut();
        }
        throw HttpError(QStringLiteral("Téléchargement du contenu échoué (HTTP %1)").arg(status.toInt()), url);
    }

    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Without Content-Length the total is -1, which onProgress receives as an unknown size.
    const qint64 total = length.isValid() ? length.toLongLong() : -1;
    QByteArray bytes;
    watch.arm(timeoutMs);
    while (true) {
        if (reply->bytesAvailable() > 0) {
            bytes += reply->readAll();
            watch.arm(timeoutMs); // the next chunk has its own limit
            if (onProgress)
                onProgress(bytes.size(), total);
        }
        // The loop leaves only when the reply has finished and nothing is left to read, so a last
        // chunk that arrives together with the finish still gets read.
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
        co_await watch.next();
        if (watch.timedOut())
            throw timedOut();
    }
    // A transfer that broke after a 200 head throws instead of returning a partial body.
    if (reply->error() != QNetworkReply::NoError)
        detail::throwReplyFailure(reply, url);
    co_return decodeUtf8Strict(bytes);
}

} // namespace tolva
