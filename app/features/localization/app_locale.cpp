#include "features/localization/app_locale.h"

#include "core/async.h"
#include "features/localization/locale_providers.h"
#include "features/localization/platform_app_locale.h"

namespace tolva {

QLocale AppLocale::build()
{
    return deviceUiLocale();
}

void AppLocale::set(const QLocale &locale)
{
    setState(locale);
    startDetached(PlatformAppLocale::apply(locale));
}

const NotifierProvider<AppLocale> appLocaleProvider(QStringLiteral("appLocaleProvider"));

} // namespace tolva
