/*
 * Builds the platform ConnectivitySource from QNetworkInformation. It publishes the state once on
 * creation and again on each reachability or transport-medium change. The provider makes it on
 * first read.
 */
#include "features/sync/connectivity.h"

#include <QNetworkInformation>

namespace tolva {
namespace {

QList<ConnectivityResult> stateOf(QNetworkInformation *info)
{
    // Only Disconnected, or a missing backend instance, gives "none"; any other reachability is
    // mapped by transport medium, with Bluetooth and unknown media falling to other.
    if (!info || info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {ConnectivityResult::none};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
        return {ConnectivityResult::wifi};
    case QNetworkInformation::TransportMedium::Cellular:
        return {ConnectivityResult::mobile};
    case QNetworkInformation::TransportMedium::Ethernet:
        return {ConnectivityResult::ethernet};
    default:
        return {ConnectivityResult::other};
    }
}

} // namespace

std::shared_ptr<ConnectivitySource> platformConnectivitySource()
{
    auto source = std::make_shared<ConnectivitySource>();
    if (!QNetworkInformation::loadDefaultBackend())
        return source; // no backend: "none" until told otherwise
    auto *info = QNetworkInformation::instance();
    source->publish(stateOf(info));
    // The source is the connections' context object, so Qt drops them when the source is destroyed
    // and the raw pointer is never used after that.
    auto *raw = source.get();
    auto update = [raw, info] { raw->publish(stateOf(info)); };
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, raw, update);
    QObject::connect(info, &QNetworkInformation::transportMediumChanged, raw, update);
    return source;
}

const Provider<std::shared_ptr<ConnectivitySource>> connectivityProvider(QStringLiteral("connectivityProvider"),
                                                                          [](Ref &) { return platformConnectivitySource(); });

} // namespace tolva
