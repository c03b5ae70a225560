/*
 * Supplies the current interface language's message table: the provider builds a new table each
 * time the watched interface locale changes, and the two model helpers read it and the language
 * code, using English when a model has no container.
 */
#include "l10n/app_localizations_provider.h"

#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"

namespace tolva {

const Provider<std::shared_ptr<const AppLocalizations>> appLocalizationsProvider(
    QStringLiteral("appLocalizationsProvider"), [](Ref &ref) -> std::shared_ptr<const AppLocalizations> {
        // With this single candidate, resolveInterfaceLocale gives English for any language
        // outside the seven, so the lookup never raises UnsupportedLocaleError here.
        return lookupAppLocalizations(resolveInterfaceLocale({ref.watch(appLocaleProvider)}));
    });

std::shared_ptr<const AppLocalizations> modelTexts(const ProviderModel &model)
{
    auto texts = model.hasContainer() ? model.read(appLocalizationsProvider) : nullptr;
    // A null table read from the container is also replaced by English, so callers never receive
    // null.
    return texts ? texts : lookupAppLocalizations(QStringLiteral("en"));
}

QString modelUiLanguageCode(const ProviderModel &model)
{
    return model.hasContainer() ? uiLanguageCode(model.read(appLocaleProvider)) : QStringLiteral("en");
}

} // namespace tolva
