#include "features/content/content_download.h"

#include "core/errors.h"
#include "core/network/http_errors.h"
#include "core/network/http_send.h"
#include "core/network/reply_watch.h"
#include "core/network/url_policy.h"

#include <QDateTime>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tolva {

std::optional<qint64> httpDateMs(const QByteArray &value)
{
    // The fixed form that servers send, in English and in UTC; read as UTC, never as local
    // time (a local day may lack the hour).
    const QStringList parts = QString::fromLatin1(value.trimmed()).split(QLatin1Char(' '));
    if (parts.size() != 6 || parts[5] != QLatin1String("GMT"))
        return std::nullopt;
    const QDate day = QLocale::c().toDate(parts[1] + QLatin1Char(' ') + parts[2] + QLatin1Char(' ') + parts[3], QStringLiteral("dd MMM yyyy"));
    const QTime time = QTime::fromString(parts[4], QStringLiteral("hh:mm:ss"));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC).toMSecsSinceEpoch();
}

QCoro::Task<ContentFile> downloadContentFile(QUrl url, DownloadProgress onProgress, qint64 timeoutMs, std::optional<qint64> totalLimitMs,
                                             qint64 maxBytes)
{
    requireAllowedRequestUrl(url);

    auto *client = new QNetworkAccessManager;
    QNetworkReply *reply = client->get(detail::policedRequest(url));
    detail::ExchangeOwner owner{client, reply};

    detail::ReplyWatch watch(reply);
    if (totalLimitMs)
        watch.armDeadline(*totalLimitMs);
    auto timedOut = [&] {
        const bool whole = watch.deadlinePassed();
        watch.abort();
        return TimeoutError(whole ? *totalLimitMs : timeoutMs);
    };
    auto tooLarge = [&] {
        watch.abort();
        return HttpError(QStringLiteral("Content download larger than %1 bytes: refused").arg(maxBytes), url);
    };

    // Opening and sending: each step within the limit, up to the head of the answer.
    watch.arm(timeoutMs);
    bool sent = false;
    // The head of a redirect (and the interim status the client shows while it follows one) is
    // not the answer: the exchange goes on to its target, or ends.
    auto answerHead = [&] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return status.isValid() && status.toInt() >= 200 && !detail::isFollowedRedirectStatus(status.toInt());
    };
    while (!answerHead() && !reply->isFinished()) {
        co_await watch.next();
        watch.throwIfRedirectRefused();
        if (watch.timedOut())
            throw timedOut();
        if (watch.requestSent() && !sent) {
            sent = true;
            watch.arm(timeoutMs);
        }
    }
    watch.throwIfRedirectRefused();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        detail::throwReplyFailure(reply, url);

    if (status.toInt() != 200) {
        // The body is read and dropped, within one limit.
        watch.arm(timeoutMs);
        while (!reply->isFinished()) {
            reply->readAll();
            co_await watch.next();
            watch.throwIfRedirectRefused();
            if (watch.timedOut())
                throw timedOut();
        }
        throw HttpError(QStringLiteral("Téléchargement du contenu échoué (HTTP %1)").arg(status.toInt()), url, status.toInt());
    }

    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 total = length.isValid() ? length.toLongLong() : -1;
    if (total > maxBytes)
        throw tooLarge();
    // Only memory is filled, never a file: a download that fails leaves nothing behind.
    QByteArray bytes;
    watch.arm(timeoutMs);
    while (true) {
        if (reply->bytesAvailable() > 0) {
            if (bytes.size() + reply->bytesAvailable() > maxBytes)
                throw tooLarge();
            bytes += reply->readAll();
            watch.arm(timeoutMs); // the next chunk has its own limit
            if (onProgress)
                onProgress(bytes.size(), total);
        }
        if (reply->isFinished() && reply->bytesAvailable() == 0)
            break;
        co_await watch.next();
        if (watch.timedOut())
            throw timedOut();
    }
    if (reply->error() != QNetworkReply::NoError)
        detail::throwReplyFailure(reply, url);
    ContentFile file{decodeUtf8Strict(bytes), std::nullopt};
    if (const auto date = httpDateMs(reply->rawHeader("Date")))
        file.serverDateMs = *date;
    co_return file;
}

QCoro::Task<QString> downloadContent(QUrl url, DownloadProgress onProgress, qint64 timeoutMs, std::optional<qint64> totalLimitMs,
                                     qint64 maxBytes)
{
    ContentFile file = co_await downloadContentFile(std::move(url), std::move(onProgress), timeoutMs, totalLimitMs, maxBytes);
    co_return std::move(file.text);
}

} // namespace tolva
