/*
 * Backs the More tab's hub with two visibility flags and one dispatcher. The constructor keeps
 * `_dialogs` and `_academy` in step with their providers and emits `changed` after each update.
 * `open` maps an entry name to a page pushed through the router, or to one of three detached
 * actions that need the provider container.
 */
#include "features/settings/plus_hub_model.h"

#include "features/product/app_config_providers.h"
#include "core/async.h"
#include "features/crisp_support/crisp_support.h"
#include "features/dialogs/dialog_providers.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "core/navigation/help_page_opener.h"
#include "features/web_platforms/web_platforms.h"
#include "l10n/app_localizations_provider.h"
#include "core/navigation/router.h"

namespace tolva {

PlusHubModel::PlusHubModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container nothing is watched, so the flags keep their defaults: dialogs shown,
    // academy hidden.
    if (!hasContainer())
        return;
    watch(hasDialogsProvider, [this](const AsyncValue<bool> &v) {
        // False only when the value is present and false; while loading or failed the dialogs
        // entry stays shown.
        _dialogs = !(v.valueOrNull() && !*v.valueOrNull());
        emit changed();
    });
    watch(academyTabVisibleProvider, [this](const AsyncValue<bool> &v) {
        // The opposite default from dialogs: academy is shown only once the provider has produced
        // true.
        _academy = v.valueOrNull() && *v.valueOrNull();
        emit changed();
    });
}

void PlusHubModel::open(const QString &entry)
{
    static const std::pair<const char *, const char *> routes[] = {
        {"chat", "/tolvachat"}, {"search", "/explore/search"}, {"dialogs", "/dialogs"},
        {"handsFree", "/hands-free"}, {"settings", "/settings/preferences"}, {"about", "/settings/about"},
    };
    // Table entries return even when no router is available, so they never fall through to the
    // actions below.
    for (const auto &[name, route] : routes) {
        if (entry != QLatin1String(name))
            continue;
        if (const RouterPtr router = read(routerProvider))
            router->pushPage(QString::fromLatin1(route));
        return;
    }
    // The three actions below outlive this call, so they take a guarded container handle and are
    // skipped when it is gone.
    const QPointer<ProviderContainer> c = containerHandle();
    if (!c)
        return;
    if (entry == QLatin1String("academy")) {
        // The query joins the interface language code with the course's target language; the page
        // title is the localized "premiumCourses" text.
        const QString query = academyLangQuery(uiLanguageCode(read(appLocaleProvider)), read(targetLanguageProvider));
        startDetached(openAcademyPage(c, query, modelTexts(*this)->message(QStringLiteral("premiumCourses"))));
    } else if (entry == QLatin1String("contact")) {
        startDetached(openCrispSupport(QPointer<QObject>(this), c));
    } else if (entry == QLatin1String("help")) {
        // Any name matched neither by the table nor by these branches does nothing.
        startDetached(showTolvaHelpPage(c, QStringLiteral("140200")));
    }
}

} // namespace tolva
