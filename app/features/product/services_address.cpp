/*
 * Validates an overriding services address and points a configuration's service addresses at it.
 * servicesAddress prefers the option over the environment value, and its result serves as the base
 * for configWithServices.
 */
#include "features/product/services_address.h"

#include <QHostAddress>
#include <QUrl>

namespace tolva {

std::optional<QString> servicesAddress(const QString &option, const QString &environment, QString *error)
{
    const QString text = (option.isEmpty() ? environment : option).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    const QString host = url.host();
    // A host that is not an IP address parses to a null QHostAddress, which is not loopback, so
    // only "localhost" or a loopback IP passes.
    const bool loopback = host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    const bool scheme = url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && loopback);
    if (!url.isValid() || host.isEmpty() || !scheme || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        (url.path() != QString() && url.path() != QLatin1String("/"))) {
        if (error)
            *error = QStringLiteral("The services address must be https://host[:port], or http:// on this machine: ") + text;
        return std::nullopt;
    }
    return url.adjusted(QUrl::RemovePath).toString(QUrl::FullyEncoded);
}

AppConfig configWithServices(AppConfig config, const QString &base)
{
    config.syncServerUrl = base;
    config.utilityServerUrl = base;
    config.cardSoundBaseUrl = base;
    config.cardImageBaseUrl = base + QStringLiteral("/images/");
    return config;
}

} // namespace tolva
