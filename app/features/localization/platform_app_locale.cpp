/*
 * Both coroutines complete at once without any effect, so callers may start or await them freely.
 */
#include "features/localization/platform_app_locale.h"

namespace tolva {

QCoro::Task<void> PlatformAppLocale::apply(QLocale)
{
    co_return;
}

QCoro::Task<void> PlatformAppLocale::clear()
{
    co_return;
}

} // namespace tolva
