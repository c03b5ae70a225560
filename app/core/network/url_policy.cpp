/*
 * Decides which addresses may be requested or opened outside the application. It also builds the
 * logged form of an address, without user info, query or fragment, and puts that form in texts in
 * place of the full address.
 */
#include "core/network/url_policy.h"

#include "core/errors.h"

#include <QHostAddress>

namespace tolva {

namespace {
bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

bool isAllowedRequestUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

void requireAllowedRequestUrl(const QUrl &url)
{
    if (!isAllowedRequestUrl(url))
        throw ArgumentError(QStringLiteral("Refused address (https only): ") + urlForLog(url));
}

bool isOpenableUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

QString urlForLog(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

QString withoutQuery(const QString &text, const QUrl &url)
{
    QString out = text;
    const QString logged = urlForLog(url);
    for (const QString &form : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()}) {
        // A form that is already the logged one has nothing to hide and is skipped.
        if (!form.isEmpty() && form != logged)
            out.replace(form, logged);
    }
    return out;
}

} // namespace tolva
