#include "features/localization/app_locale.h"

namespace tolva {

QLocale AppLocale::build()
{
    static const QStringList supported{"en", "fr", "es", "it", "de", "pt", "pl"};
    const QString device = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    return QLocale(supported.contains(device) ? device : QStringLiteral("en"));
}

const NotifierProvider<AppLocale> appLocaleProvider(QStringLiteral("appLocaleProvider"));

} // namespace tolva
