#include "l10n/app_localizations_provider.h"

#include "features/localization/app_locale.h"

namespace tolva {

const Provider<std::shared_ptr<const AppLocalizations>> appLocalizationsProvider(
    QStringLiteral("appLocalizationsProvider"), [](Ref &ref) -> std::shared_ptr<const AppLocalizations> {
        return lookupAppLocalizations(resolveInterfaceLocale({ref.watch(appLocaleProvider)}));
    });

} // namespace tolva
