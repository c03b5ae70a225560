/*
 * Backs the about screen: a QML model that builds its version line, admin flag and credit groups
 * from providers, and turns taps into tasks handed to startDetached that open pages, support,
 * sharing or a route. The constructor watches the locale, target-language and admin-unlock
 * providers and reruns recompute on each change, so the three properties share the one changed
 * signal. AdminUnlocked counts version taps and flips once. AboutLinks and aboutVersionLine are
 * plain string builders used by recompute, openOnline and openLink.
 */
#include "features/about_screens/about_screen_model.h"

#include "core/analytics/analytics.h"
#include "features/product/app_config_providers.h"
#include "features/product/current_course.h"
#include "core/async.h"
#include "features/product/external_links.h"
#include "features/crisp_support/crisp_support.h"
#include "features/localization/app_locale.h"
#include "features/localization/locale_providers.h"
#include "features/web_platforms/web_platforms.h"
#include "l10n/app_localizations_provider.h"
#include "core/routing/router.h"

namespace tolva {

void AdminUnlocked::tapVersion()
{
    // Once unlocked, later taps are ignored and the counter stops growing.
    if (state())
        return;
    // The counter is incremented before the test, so taps one to six only count and the seventh
    // sets the state to true.
    if (++_taps >= kUnlockTaps)
        setState(true);
}

const NotifierProvider<AdminUnlocked> adminUnlockedProvider(QStringLiteral("adminUnlockedProvider"));

// Pure concatenation, with no checks on empty parts. For example, "2.0", 5, "de", "it", "" and 1
// give "2.0 (build 5) · de-it · content v1".
QString aboutVersionLine(const QString &version, int buildNumber, const QString &uiLanguage, const QString &targetLanguage,
                         const QString &editionSuffix, int contentVersion)
{
    return version + QStringLiteral(" (build ") + QString::number(buildNumber) + QStringLiteral(") · ") + uiLanguage +
           QLatin1Char('-') + targetLanguage + editionSuffix + QStringLiteral(" · content v") + QString::number(contentVersion);
}

// For uiLanguage "fr": website is makerWebsite + "/fr/", terms is academyBase +
// "/terms/?lang=fr&preferred=true", and privacy is makerWebsite + "/app-privacy-fr". Only terms
// depends on academyBase.
AboutLinks AboutLinks::of(const QString &academyBase, const QString &makerWebsite, const QString &uiLanguage)
{
    return AboutLinks{makerWebsite + QLatin1Char('/') + uiLanguage + QLatin1Char('/'),
                      academyBase + QStringLiteral("/terms/?lang=") + uiLanguage + QStringLiteral("&preferred=true"),
                      makerWebsite + QStringLiteral("/app-privacy-") + uiLanguage};
}

namespace {
// The contributors of each credit group.
const QStringList aboutCreationNames = {QStringLiteral("Élise Marchand"), QStringLiteral("Tomás Ferreira")};
const QStringList aboutContentNames = {QStringLiteral("Claire Dubois"), QStringLiteral("Marco Bellini"), QStringLiteral("Anna Kowalska")};
const QStringList aboutProofreaderNames = {QStringLiteral("Julien Petit"), QStringLiteral("Sofia Ramos")};
// One voices credit group per entry, in this order. The key is a message id whose translation
// names the language in the group's title.
const std::pair<const char *, QStringList> aboutVoiceNames[] = {
    {"language_es", {QStringLiteral("Lucía Ortega"), QStringLiteral("Diego Navarro")}},
    {"language_en", {QStringLiteral("Emily Carter"), QStringLiteral("James Whitfield")}},
    {"language_de", {QStringLiteral("Lena Hoffmann"), QStringLiteral("Felix Braun")}},
    {"language_it", {QStringLiteral("Giulia Russo"), QStringLiteral("Luca Marino")}},
    {"language_pt", {QStringLiteral("Beatriz Costa"), QStringLiteral("Rafael Lima")}},
};
const QStringList aboutDesignNames = {QStringLiteral("Nora Lindqvist")};
const QStringList aboutPhotoNames = {QStringLiteral("Paul Girard"), QStringLiteral("Open photo libraries")};
} // namespace

AboutScreenModel::AboutScreenModel(QObject *parent, ProviderContainer *container)
    : ProviderModel(parent, container)
{
    // Without a container nothing is watched or computed, so the properties keep their defaults:
    // empty strings, false and an empty list.
    if (!hasContainer())
        return;
    // Every watched change triggers a full rebuild. The app config is only read, not watched, so
    // changes to it are picked up only on the next rebuild.
    auto again = [this](const auto &) { recompute(); };
    watch(adminUnlockedProvider, again);
    watch(appLocaleProvider, again);
    watch(targetLanguageProvider, again);
    // The first computation happens here, because the watches only react to later changes.
    recompute();
}

QString AboutScreenModel::uiLanguage() const
{
    return uiLanguageCode(read(appLocaleProvider));
}

void AboutScreenModel::recompute()
{
    const AppConfig config = read(appConfigProvider);
    _versionLine = aboutVersionLine(config.version, config.buildNumber, uiLanguage(), read(targetLanguageProvider),
                                    AppConfig::editionSuffix, config.contentVersion);
    _adminUnlocked = read(adminUnlockedProvider);
    // The group titles come from the localized texts, which is why the rebuild also runs on a
    // locale change.
    const auto texts = modelTexts(*this);
    const auto group = [](const QString &title, const QStringList &names) {
        return QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("lines"), names.join(QLatin1Char('\n'))}};
    };
    // The resulting order is creation, content, proofreaders, five voice groups, design, photos
    // and testers: eleven groups in all.
    QVariantList credits{group(texts->message(QStringLiteral("aboutCreditsCreation")), aboutCreationNames),
                         group(texts->message(QStringLiteral("aboutCreditsContent")), aboutContentNames),
                         group(texts->message(QStringLiteral("aboutCreditsProofreaders")), aboutProofreaderNames)};
    for (const auto &[language, names] : aboutVoiceNames)
        credits << group(texts->message(QStringLiteral("aboutCreditsVoices"), {texts->message(QString::fromLatin1(language))}), names);
    credits << group(texts->message(QStringLiteral("aboutCreditsDesign")), aboutDesignNames)
            << group(texts->message(QStringLiteral("aboutCreditsPhotos")), aboutPhotoNames)
            << group(texts->message(QStringLiteral("aboutCreditsTesters")), {texts->message(QStringLiteral("aboutCreditsTestersText"))});
    _credits = credits;
    // Emitted once, after every field is set, so QML never reads a half-updated model.
    emit changed();
}

void AboutScreenModel::openOnline()
{
    // An empty academy base is enough here, because the website link does not use it.
    const QString page = AboutLinks::of({}, kMakerWebsite, uiLanguage()).website;
    startDetached(openAcademyPage(containerHandle(), page, modelTexts(*this)->message(QStringLiteral("productOnlineName"))));
}

void AboutScreenModel::contact()
{
    startDetached(openCrispSupport(this, containerHandle()));
}

void AboutScreenModel::rateApp()
{
    // The tap is logged only when an analytics instance exists. The store page opens either way.
    if (const AnalyticsPtr analytics = read(analyticsProvider))
        analytics->logReviewStoreLinkTapped(QStringLiteral("about"), std::nullopt);
    startDetached(openExternalUrl(rateAppUrl(read(appConfigProvider))));
}

void AboutScreenModel::share()
{
    const auto texts = modelTexts(*this);
    startDetached(shareQuendrel(texts->message(QStringLiteral("titleShare")), texts->message(QStringLiteral("shareEmailTitle"))));
}

void AboutScreenModel::openLink(const QString &which)
{
    const AppConfig config = read(appConfigProvider);
    // Unlike openOnline, the academy base is needed here because the terms link uses it.
    const AboutLinks links = AboutLinks::of(WebPlatforms::of(config).academyBase, kMakerWebsite, uiLanguage());
    QString url;
    if (which == QLatin1String("website"))
        url = links.website;
    else if (which == QLatin1String("microblog"))
        url = config.makerMicroblogUrl;
    else if (which == QLatin1String("social"))
        url = config.makerSocialPageUrl;
    else if (which == QLatin1String("video"))
        url = config.makerVideoChannelUrl;
    else if (which == QLatin1String("terms"))
        url = links.terms;
    else if (which == QLatin1String("privacy"))
        url = links.privacy;
    // An unknown key, or a config URL that is empty, leaves url empty and nothing opens.
    if (!url.isEmpty())
        startDetached(openExternalUrl(url));
}

void AboutScreenModel::tapVersion()
{
    // The new notifier state reaches adminUnlocked through the watch set up in the constructor,
    // which reruns recompute.
    if (auto *unlock = readNotifier(adminUnlockedProvider))
        unlock->tapVersion();
}

void AboutScreenModel::openAdmin()
{
    // Without a router the tap does nothing.
    if (auto router = read(routerProvider))
        startDetached(router->push(QStringLiteral("/settings/admin")));
}

} // namespace tolva
