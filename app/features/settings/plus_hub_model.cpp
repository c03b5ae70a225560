#include "features/settings/plus_hub_model.h"

#include "core/app_config_providers.h"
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
    if (!hasContainer())
        return;
    watch(hasDialogsProvider, [this](const AsyncValue<bool> &v) {
        _dialogs = !(v.valueOrNull() && !*v.valueOrNull());
        emit changed();
    });
    watch(academyTabVisibleProvider, [this](const AsyncValue<bool> &v) {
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
    auto &c = container();
    for (const auto &[name, route] : routes)
        if (entry == QLatin1String(name)) {
            c.read(routerProvider)->pushPage(QString::fromLatin1(route));
            return;
        }
    if (entry == QLatin1String("academy")) {
        const QString query = academyLangQuery(uiLanguageCode(c.read(appLocaleProvider)), c.read(targetLanguageProvider));
        startDetached(openAcademyPage(&c, query, c.read(appLocalizationsProvider)->message(QStringLiteral("premiumCourses"))));
    } else if (entry == QLatin1String("contact")) {
        startDetached(openCrispSupport(QPointer<QObject>(this), QPointer<ProviderContainer>(&c)));
    } else if (entry == QLatin1String("help")) {
        startDetached(showTolvaHelpPage(&c, QStringLiteral("140200")));
    }
}

} // namespace tolva
