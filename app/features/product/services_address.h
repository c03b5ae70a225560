#pragma once

// Where the application finds the maker's web services: the build's addresses, unless it is
// pointed at other services of the same paths (the trial services of tools/local_services) by
// `--services <address>` or the QUENDREL_SERVICES environment variable, the option first.

#include "features/product/app_config.h"

#include <QString>

#include <optional>

namespace tolva {

inline constexpr char kServicesEnvironmentVariable[] = "QUENDREL_SERVICES";

// The address to use instead of the build's ("http://127.0.0.1:47180", no trailing slash);
// none when neither is given. An address that is not https, or plain http on this machine
// (passwords never cross a network in clear), is refused with `error` set.
std::optional<QString> servicesAddress(const QString &option, const QString &environment, QString *error);

// The configuration with every service of those paths at `base`: accounts, synchronisation,
// utility (translation), card sounds and pictures. The content store's base is separate
// (BootServices::contentStoreBase, base + "/ios").
AppConfig configWithServices(AppConfig config, const QString &base);

} // namespace tolva
