#include "l10n/app_localizations_provider.h"

#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"

namespace tolva {

const Provider<std::shared_ptr<const AppLocalizations>> appLocalizationsProvider(
    QStringLiteral("appLocalizationsProvider"), [](Ref &ref) -> std::shared_ptr<const AppLocalizations> {
        return lookupAppLocalizations(resolveInterfaceLocale({ref.watch(appLocaleProvider)}));
    });

std::shared_ptr<const AppLocalizations> modelTexts(ProviderContainer *container)
{
    if (container)
        return container->read(appLocalizationsProvider);
    return lookupAppLocalizations(QStringLiteral("en"));
}

QString modelUiLanguageCode(ProviderContainer *container)
{
    return container ? uiLanguageCode(container->read(appLocaleProvider)) : QStringLiteral("en");
}

} // namespace tolva
