#include "features/settings/settings_provider.h"

namespace tolva {

const FutureProvider<AppSettings> settingsProvider(QStringLiteral("settingsProvider"),
                                                   [](Ref) -> QCoro::Task<AppSettings> { co_return AppSettings{}; });

} // namespace tolva
