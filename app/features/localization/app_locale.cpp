/*
 * Holds the interface locale as provider state, starting from the device's supported language, and
 * derives the card translation language from it and the learning language.
 */
#include "features/localization/app_locale.h"

#include "features/product/current_course.h"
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
    // The state changes first so watchers rebuild at once; the platform call is started detached
    // and never awaited.
    startDetached(PlatformAppLocale::apply(locale));
}

const NotifierProvider<AppLocale> appLocaleProvider(QStringLiteral("appLocaleProvider"));

const Provider<QString> translationLanguageProvider(QStringLiteral("translationLanguageProvider"), [](Ref &ref) {
    const QString target = ref.watch(targetLanguageProvider);
    // A name such as "fr_CA" is cut at the underscore to "fr" before the resolution.
    const QString ui = ref.watch(appLocaleProvider).name().section(QLatin1Char('_'), 0, 0);
    return resolveTranslationLanguage(target, ui);
});

} // namespace tolva
