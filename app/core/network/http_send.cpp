#include "core/network/http_send.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/network/http_errors.h"
#include "core/network/reply_watch.h"
#include "core/network/secret_filter.h"
#include "core/network/url_policy.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace tolva {

namespace {
bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void appendComponent(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        if (c == ' ') {
            out += '+';
        } else if (isUnreserved(c)) {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
}

} // namespace

QString encodeForm(const HttpForm &form)
{
    QByteArray out;
    for (const auto &[key, value] : form) {
        if (!out.isEmpty())
            out += '&';
        appendComponent(out, key);
        out += '=';
        appendComponent(out, value);
    }
    return QString::fromLatin1(out);
}

QString decodeUtf8Strict(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("Invalid UTF-8 data"));
    return text;
}


void throwBodyTooLarge(qint64 maxBytes)
{
    throw HttpBodyTooLargeError(QStringLiteral("Answer larger than %1 bytes: refused").arg(maxBytes));
}

QCoro::Task<HttpResponse> tolvaHttpSend(QUrl address, qint64 timeLimitMs, std::optional<HttpForm> form,
                                        HttpHeaders headers, bool readBody, qint64 maxBytes)
{
    requireAllowedRequestUrl(address);

    // A client of its own for this call; deleted (connections released) when the call ends.
    auto *client = new QNetworkAccessManager;
    QNetworkRequest request = detail::policedRequest(address);
    for (const auto &[name, value] : headers) {
        // An answer that echoes the request never brings a credential into a record.
        if (name.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
            rememberAuthorization(value);
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    }

    QNetworkReply *reply = nullptr;
    if (form) {
        request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
        reply = client->post(request, encodeForm(*form).toUtf8());
    } else {
        reply = client->get(request);
    }

    detail::ExchangeOwner owner{client, reply};

    detail::ReplyWatch watch(reply);
    watch.arm(timeLimitMs);
    QByteArray body;
    qint64 received = 0;
    const auto tooLarge = [&](qint64 size) {
        if (size <= maxBytes)
            return false;
        watch.abort();
        return true;
    };
    while (true) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && tooLarge(length.toLongLong()))
            throwBodyTooLarge(maxBytes);
        if (reply->bytesAvailable() > 0) {
            if (tooLarge(received + reply->bytesAvailable()))
                throwBodyTooLarge(maxBytes);
            const QByteArray chunk = reply->readAll();
            received += chunk.size();
            if (readBody)
                body += chunk;
        }
        if (reply->isFinished())
            break;
        co_await watch.next();
        watch.throwIfRedirectRefused();
        if (watch.timedOut()) {
            watch.abort();
            throw TimeoutError(timeLimitMs);
        }
    }
    if (reply->bytesAvailable() > 0) {
        if (tooLarge(received + reply->bytesAvailable()))
            throwBodyTooLarge(maxBytes);
        if (readBody)
            body += reply->readAll();
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    // A status with an error is only the client's view of a 4xx or 5xx answer: still a result.
    // An error at the level of the connection (lost mid-body) is not.
    if (!status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied))
        detail::throwReplyFailure(reply, address);
    // An interim status as the end of the exchange: the client gave up half-way (it does so on a
    // second redirect in a row); no answer arrived.
    if (status.toInt() < 200)
        throw HttpProtocolError(QStringLiteral("No final answer (HTTP %1)").arg(status.toInt()));

    co_return HttpResponse{status.toInt(), readBody ? decodeUtf8Strict(body) : QString()};
}

} // namespace tolva
