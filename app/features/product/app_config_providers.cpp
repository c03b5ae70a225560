/*
 * Registers appConfigProvider, which returns a default AppConfig and watches nothing.
 */
#include "features/product/app_config_providers.h"

namespace tolva {

const Provider<AppConfig> appConfigProvider(QStringLiteral("appConfigProvider"), [](Ref &) { return AppConfig{}; });

} // namespace tolva
